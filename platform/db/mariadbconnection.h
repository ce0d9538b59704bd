#pragma once

#include "platform/db/connection.h"

#include <mutex>
#include <string>

typedef struct st_mysql MYSQL;

namespace db {

// The MariaDB implementation of Connection, owned by the program that opens it.
//
// The host setting is "name", "name:port", "name,port" (the form of the settings
// dialog) or the path of a Unix socket. Every session runs with the system's SQL
// mode, a 10-second statement limit, a 5-second lock wait and a transaction that the
// server ends once it has waited kIdleHoldSeconds for the workstation.
//
// A server that stops answering (paused, hung, a network that drops packets) holds a
// statement no longer than the server time-out, which the environment variable
// WATER_SERVER_TIMEOUT sets in seconds (default 15). Connecting waits 10 seconds at
// most, or the time-out when that is shorter. The time-out is never shorter than
// kMinServerTimeout: a statement the server is merely slow over is ended by the
// server's own statement limit first, and so never taken for a lost server (which
// would say that nothing was saved while the server may still commit it).
class MariaDbConnection final : public Connection
{
public:
    // The largest packet this client sends or takes: program files of the upgrade
    // store are read and written whole.
    static constexpr unsigned long kMaxPacketBytes = 256ul * 1024 * 1024;
    static constexpr unsigned int kDefaultServerTimeout = 15;
    static constexpr unsigned int kMinServerTimeout = 12;
    static constexpr unsigned int kMaxServerTimeout = 600;
    // The longest a transaction (or a plan-name lock) of a workstation that stopped
    // answering holds its locks: the server ends a session idle that long inside a
    // transaction. Above every pause the program itself makes inside one (the hand-over
    // of a print job to the printer's queue included, ui::kPrintHandOverSeconds).
    static constexpr unsigned int kIdleHoldSeconds = 15;
    // The time-out WATER_SERVER_TIMEOUT sets: a whole number of seconds brought within
    // [kMinServerTimeout, kMaxServerTimeout]; the default when unset or no number.
    static unsigned int configuredServerTimeout();

    MariaDbConnection();
    ~MariaDbConnection() override;
    MariaDbConnection(const MariaDbConnection &) = delete;
    MariaDbConnection &operator=(const MariaDbConnection &) = delete;

    void setParameters(const char *host, const char *user, const char *password,
                       const char *database) override;
    bool open() override;
    void close() override;
    bool isOpen() const override;
    const char *database() const override;
    bool execute(const char *sql, unsigned long length, ResultSink *sink,
                 bool *keptResult) override;
    const char *lastError() const override;
    unsigned int lastErrorCode() const override;

    // Round trips sent since construction (batches, including the session set-up).
    long long roundTrips() const { return m_roundTrips; }
    // The server time-out this connection uses from its next connection on.
    unsigned int serverTimeout() const { return m_serverTimeout; }

private:
    bool fail(unsigned int code, const std::string &message);
    bool failFromServer();
    bool readResults(ResultSink *sink, bool *keptResult);

    MYSQL *m_mysql = nullptr;
    std::string m_host;
    std::string m_user;
    std::string m_password;
    std::string m_database;
    std::string m_error;
    unsigned int m_errorCode = 0;
    long long m_roundTrips = 0;
    unsigned int m_serverTimeout = configuredServerTimeout();
    // Held while a statement is on its way or the session is made or ended: a second
    // caller (the window's thread while long work waits on a statement in a thread of
    // its own) waits for it instead of mixing its packets into the session.
    std::recursive_mutex m_inUse;
};

} // namespace db
