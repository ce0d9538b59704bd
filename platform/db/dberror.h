#pragma once

#include <QString>

#include <stdexcept>

namespace db {

// A failure reported by the server or the connector, carrying its text and error
// number; code 0 marks a complaint of the client itself about a batch that ran.
class DbError : public std::runtime_error
{
public:
    explicit DbError(const QString &message, unsigned int code = 0)
        : std::runtime_error(message.toStdString()), m_code(code) {}
    QString message() const { return QString::fromStdString(what()); }
    unsigned int code() const { return m_code; }

private:
    unsigned int m_code;
};

} // namespace db
