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

    // The transaction's commit was sent but its answer never came (the session was lost
    // meanwhile): the server may have kept the transaction or undone it, and this
    // connection cannot tell which.
    bool commitInDoubt() const { return m_commitInDoubt; }
    // The same failure, marked as a commit in doubt.
    DbError inDoubt() const
    {
        DbError error(*this);
        error.m_commitInDoubt = true;
        return error;
    }

    // The batch that failed changes nothing the operator saves (a read, or a table made
    // when missing): whatever became of its commit, no change is in doubt.
    bool madeNoChange() const { return m_madeNoChange; }
    // The same failure of a batch that changes nothing: never in doubt.
    DbError withNoChange() const
    {
        DbError error(*this);
        error.m_commitInDoubt = false;
        error.m_madeNoChange = true;
        return error;
    }

private:
    unsigned int m_code;
    bool m_commitInDoubt = false;
    bool m_madeNoChange = false;
};

} // namespace db
