#include "platform/db/mariadbconnection.h"

#include <mysql.h>
#include <errmsg.h>

#include <algorithm>
#include <cstdlib>

namespace db {

namespace {

constexpr unsigned int kConnectTimeoutSeconds = 10;

// A row or table lock that cannot be had within 5 seconds gives up with a lock-wait
// error (1205), well before the 10-second statement limit: the operator is told that
// another workstation holds the data instead of waiting for a time-out that says
// nothing about why.
//
// A transaction left idle by its workstation longer than kIdleHoldSeconds (the program
// hung, the network lost, the machine switched off) is ended by the server: it closes
// the session, which undoes the transaction and frees its row locks and every named
// lock (GET_LOCK) of the session. The program never waits on a person inside a
// transaction, so only a workstation that stopped answering meets this limit.
const std::string kSessionSetup =
    "SET SESSION sql_mode='STRICT_ALL_TABLES,NO_BACKSLASH_ESCAPES,"
    "ERROR_FOR_DIVISION_BY_ZERO,NO_ENGINE_SUBSTITUTION', max_statement_time=10,"
    " innodb_lock_wait_timeout=5, lock_wait_timeout=5, idle_transaction_timeout="
    + std::to_string(MariaDbConnection::kIdleHoldSeconds);

struct Endpoint
{
    std::string host;
    std::string socket;
    unsigned int port = 0;
};

Endpoint parseHost(const std::string &text)
{
    Endpoint endpoint;
    if (!text.empty() && text.front() == '/') {
        endpoint.socket = text;
        return endpoint;
    }
    const auto separator = text.find_last_of(":,");
    if (separator != std::string::npos && text.find(':') == text.rfind(':')) {
        endpoint.host = text.substr(0, separator);
        endpoint.port = static_cast<unsigned int>(std::atoi(text.c_str() + separator + 1));
    } else {
        endpoint.host = text;
    }
    if (endpoint.host.empty())
        endpoint.host = "localhost";
    return endpoint;
}

FieldKind kindOf(const MYSQL_FIELD &field)
{
    switch (field.type) {
    case MYSQL_TYPE_TINY:
    case MYSQL_TYPE_SHORT:
    case MYSQL_TYPE_LONG:
    case MYSQL_TYPE_LONGLONG:
    case MYSQL_TYPE_INT24:
    case MYSQL_TYPE_YEAR:
    case MYSQL_TYPE_BIT:
        return FieldKind::Integer;
    case MYSQL_TYPE_DECIMAL:
    case MYSQL_TYPE_NEWDECIMAL:
        return FieldKind::Decimal;
    case MYSQL_TYPE_FLOAT:
    case MYSQL_TYPE_DOUBLE:
        return FieldKind::Float;
    case MYSQL_TYPE_DATE:
    case MYSQL_TYPE_NEWDATE:
        return FieldKind::Date;
    case MYSQL_TYPE_DATETIME:
    case MYSQL_TYPE_TIMESTAMP:
        return FieldKind::DateTime;
    case MYSQL_TYPE_TINY_BLOB:
    case MYSQL_TYPE_MEDIUM_BLOB:
    case MYSQL_TYPE_LONG_BLOB:
    case MYSQL_TYPE_BLOB:
    case MYSQL_TYPE_STRING:
    case MYSQL_TYPE_VAR_STRING:
    case MYSQL_TYPE_VARCHAR:
        return field.charsetnr == 63 && (field.flags & BINARY_FLAG) ? FieldKind::Blob
                                                                    : FieldKind::Text;
    default:
        return FieldKind::Text;
    }
}

} // namespace

MariaDbConnection::MariaDbConnection() = default;

MariaDbConnection::~MariaDbConnection()
{
    close();
}

void MariaDbConnection::setParameters(const char *host, const char *user, const char *password,
                                      const char *database)
{
    m_host = host ? host : "";
    m_user = user ? user : "";
    m_password = password ? password : "";
    m_database = database ? database : "";
}

bool MariaDbConnection::open()
{
    const std::lock_guard held(m_inUse);
    close();
    m_error.clear();
    m_errorCode = 0;
    m_mysql = mysql_init(nullptr);
    if (!m_mysql)
        return fail(CR_OUT_OF_MEMORY, "MySQL client out of memory");

    const unsigned int connectTimeout = std::min(kConnectTimeoutSeconds, m_serverTimeout);
    // The read limit is a safety net behind the server's own statement limit: only a
    // server that has stopped answering reaches it.
    const unsigned int readTimeout = m_serverTimeout;
    mysql_optionsv(m_mysql, MYSQL_SET_CHARSET_NAME, "utf8mb4");
    mysql_optionsv(m_mysql, MYSQL_OPT_CONNECT_TIMEOUT, &connectTimeout);
    mysql_optionsv(m_mysql, MYSQL_OPT_READ_TIMEOUT, &readTimeout);
    mysql_optionsv(m_mysql, MYSQL_OPT_WRITE_TIMEOUT, &readTimeout);
    const unsigned long maxPacket = kMaxPacketBytes;
    mysql_optionsv(m_mysql, MYSQL_OPT_MAX_ALLOWED_PACKET, &maxPacket);

    const Endpoint endpoint = parseHost(m_host);
    ++m_roundTrips;
    if (!mysql_real_connect(m_mysql, endpoint.host.c_str(), m_user.c_str(), m_password.c_str(),
                            m_database.empty() ? nullptr : m_database.c_str(), endpoint.port,
                            endpoint.socket.empty() ? nullptr : endpoint.socket.c_str(),
                            CLIENT_MULTI_STATEMENTS | CLIENT_MULTI_RESULTS)) {
        failFromServer();
        close();
        return false;
    }
    ++m_roundTrips;
    if (mysql_real_query(m_mysql, kSessionSetup.c_str(), kSessionSetup.size()) != 0) {
        failFromServer();
        close();
        return false;
    }
    return true;
}

void MariaDbConnection::close()
{
    const std::lock_guard held(m_inUse);
    if (m_mysql) {
        mysql_close(m_mysql);
        m_mysql = nullptr;
    }
}

bool MariaDbConnection::isOpen() const
{
    return m_mysql != nullptr;
}

const char *MariaDbConnection::database() const
{
    return m_database.c_str();
}

bool MariaDbConnection::execute(const char *sql, unsigned long length, ResultSink *sink,
                                bool *keptResult)
{
    if (keptResult)
        *keptResult = false;
    const std::lock_guard held(m_inUse);
    if (!m_mysql && !open())
        return false;
    m_error.clear();
    m_errorCode = 0;
    ++m_roundTrips;
    if (mysql_real_query(m_mysql, sql, length) != 0) {
        failFromServer();
        return false;
    }
    return readResults(sink, keptResult);
}

unsigned int MariaDbConnection::configuredServerTimeout()
{
    const char *text = std::getenv("WATER_SERVER_TIMEOUT");
    if (!text || !*text)
        return kDefaultServerTimeout;
    char *end = nullptr;
    const long seconds = std::strtol(text, &end, 10);
    if (*end != '\0' || seconds <= 0)
        return kDefaultServerTimeout;
    return static_cast<unsigned int>(
        std::clamp<long>(seconds, kMinServerTimeout, kMaxServerTimeout));
}

bool MariaDbConnection::readResults(ResultSink *sink, bool *keptResult)
{
    bool kept = false;
    for (;;) {
        if (mysql_field_count(m_mysql) > 0) {
            MYSQL_RES *result = mysql_store_result(m_mysql);
            if (!result)
                return failFromServer();
            if (!kept) {
                kept = true;
                if (keptResult)
                    *keptResult = true;
                if (sink) {
                    const unsigned int count = mysql_num_fields(result);
                    const MYSQL_FIELD *fields = mysql_fetch_fields(result);
                    for (unsigned int i = 0; i < count; ++i)
                        sink->addColumn(fields[i].name, fields[i].name_length, kindOf(fields[i]));
                    while (MYSQL_ROW row = mysql_fetch_row(result))
                        sink->addRow(row, mysql_fetch_lengths(result));
                }
            }
            mysql_free_result(result);
        }
        const int next = mysql_next_result(m_mysql);
        if (next < 0)
            return true;
        if (next > 0)
            return failFromServer();
    }
}

const char *MariaDbConnection::lastError() const
{
    return m_error.c_str();
}

unsigned int MariaDbConnection::lastErrorCode() const
{
    return m_errorCode;
}

bool MariaDbConnection::fail(unsigned int code, const std::string &message)
{
    m_errorCode = code;
    m_error = message;
    return false;
}

bool MariaDbConnection::failFromServer()
{
    fail(mysql_errno(m_mysql), mysql_error(m_mysql));
    // A lost session (gone, or silent past the read limit) is closed at once: the
    // caller can tell that nothing more can be sent on it, and the next statement
    // connects again with the same settings instead of failing for good.
    const bool lost = m_errorCode == CR_SERVER_GONE_ERROR || m_errorCode == CR_SERVER_LOST
        || m_errorCode == CR_ERR_NET_READ || m_errorCode == CR_ERR_NET_WRITE
        || mysql_get_socket(m_mysql) == MARIADB_INVALID_SOCKET;
    if (lost)
        close();
    return false;
}

} // namespace db
