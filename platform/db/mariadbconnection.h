#pragma once

#include "platform/db/connection.h"

#include <string>

typedef struct st_mysql MYSQL;

namespace db {

// The MariaDB implementation of Connection, owned by the program that opens it.
//
// The host setting is "name", "name:port", "name,port" (the form of the settings
// dialog) or the path of a Unix socket. Every session runs with the system's SQL
// mode, a 10-second statement limit and a 5-second lock wait.
class MariaDbConnection final : public Connection
{
public:
    // The largest packet this client sends or takes: program files of the upgrade
    // store are read and written whole.
    static constexpr unsigned long kMaxPacketBytes = 256ul * 1024 * 1024;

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
};

} // namespace db
