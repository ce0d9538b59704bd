#pragma once

// The one interface through which every deliverable reaches the database server.
//
// waterhub owns the only implementation; module libraries receive a pointer to it
// and carry their own copy of everything else. The interface therefore holds
// virtual functions only, takes and gives plain C values, and never throws:
// failures come back as a false result with the server's text in lastError().

namespace db {

enum class FieldKind { Text, Integer, Decimal, Float, Date, DateTime, Blob };

// Receives the one result that a batch keeps (the first with columns).
class ResultSink
{
public:
    virtual ~ResultSink() = default;
    // Once per column, in select-list order; name is UTF-8.
    virtual void addColumn(const char *name, unsigned long nameLength, FieldKind kind) = 0;
    // Once per row; a null value has values[i] == nullptr.
    virtual void addRow(const char *const *values, const unsigned long *lengths) = 0;
};

class Connection
{
public:
    virtual ~Connection() = default;

    // Keeps the settings for every later open; does not connect.
    virtual void setParameters(const char *host, const char *user, const char *password,
                               const char *database) = 0;
    // Connects with the kept settings (closing first when open).
    virtual bool open() = 0;
    virtual void close() = 0;
    virtual bool isOpen() const = 0;
    virtual const char *database() const = 0;

    // Sends one batch (UTF-8 text, one round trip) and reads every result.
    // The first result that has columns goes to sink (when given); the others are
    // drained. A closed connection is opened first with the kept settings.
    // keptResult is set when a result with columns was seen. A failure that lost the
    // session (server gone, or silent past the read limit) leaves the connection
    // closed: isOpen() is then false until the next statement connects anew.
    virtual bool execute(const char *sql, unsigned long length, ResultSink *sink,
                         bool *keptResult) = 0;
    virtual const char *lastError() const = 0;
    virtual unsigned int lastErrorCode() const = 0;
};

} // namespace db
