/*
 * Sends SQL text as one batch over a connection, keeps the first result with columns whole in
 * memory, and turns its cells into display text and numbers. Opening fills a private sink, columns
 * first and then rows, which becomes the query's data once the batch has succeeded. Fields hold
 * the query and a column index, so they read whatever row is current when asked. The number
 * getters start from the display text, and failures surface as DbError.
 */
#include "platform/db/query.h"

#include "platform/db/dberror.h"
#include "platform/db/decimal.h"

#include <QDateTime>

#include <optional>

namespace db {

namespace {

// The digits of raw from at on, or -1 when one of them is no digit.
int digits(const QByteArray &raw, int at, int count)
{
    int value = 0;
    for (int i = at; i < at + count; ++i) {
        const char c = raw[i];
        if (c < '0' || c > '9')
            return -1;
        value = value * 10 + (c - '0');
    }
    return value;
}

// "yyyy-MM-dd" or "yyyy-MM-dd HH:mm:ss..." as the server sends it, read by hand:
// QDateTime's parser costs tens of microseconds a value, which a list of 100 000 rows
// feels. nullopt for anything else (an invalid or zero date), which the parser decides.
std::optional<QString> dateTimeText(const QByteArray &raw, bool withTime)
{
    // The length is checked before any fixed position is read, which also keeps the digit reads
    // below within the array.
    if (raw.size() < (withTime ? 19 : 10) || raw[4] != '-' || raw[7] != '-')
        return std::nullopt;
    // A non-digit yields -1. QDate accepts negative years, so the year needs its own check, while
    // a month or day of -1 fails isValid.
    const int year = digits(raw, 0, 4), month = digits(raw, 5, 2), day = digits(raw, 8, 2);
    if (year < 1 || !QDate::isValid(year, month, day))
        return std::nullopt;
    QString text = QString::fromLatin1(raw.constData(), 10);
    text[4] = u'/';
    text[7] = u'/';
    // A date must be exactly ten characters; anything longer is left to the parser.
    if (!withTime)
        return raw.size() == 10 ? std::optional<QString>(text) : std::nullopt;
    if (raw[10] != ' ' || raw[13] != ':' || raw[16] != ':')
        return std::nullopt;
    const int hour = digits(raw, 11, 2), minute = digits(raw, 14, 2), second = digits(raw, 17, 2);
    if (!QTime::isValid(hour, minute, second))
        return std::nullopt;
    // Midnight shows as the date alone: "2024-03-05 00:00:00" becomes "2024/03/05". The slower
    // path in asString follows the same rule.
    if (hour == 0 && minute == 0 && second == 0)
        return text;
    // Takes just HH:mm:ss, so fractions of a second are dropped.
    return text + u' ' + QString::fromLatin1(raw.constData() + 11, 8);
}

} // namespace

struct Query::Data final : ResultSink
{
    struct Column
    {
        QString name;
        FieldKind kind;
    };
    struct Row
    {
        std::vector<QByteArray> values;
        // A null and an empty text both store an empty array, so this flag is what tells them
        // apart.
        std::vector<bool> nulls;
    };
    std::vector<Column> columns;
    std::vector<Row> rows;

    void addColumn(const char *name, unsigned long length, FieldKind kind) override
    {
        columns.push_back({QString::fromUtf8(name, static_cast<qsizetype>(length)), kind});
    }
    void addRow(const char *const *values, const unsigned long *lengths) override
    {
        Row row;
        row.values.reserve(columns.size());
        row.nulls.reserve(columns.size());
        // The column count decides how many cells are read, so every addColumn call has to come
        // before the first row.
        for (size_t i = 0; i < columns.size(); ++i) {
            const bool null = values[i] == nullptr;
            row.nulls.push_back(null);
            // Copies the bytes, since the connection frees its result before the query reads them.
            // Using the length keeps zero bytes inside a value.
            row.values.push_back(null ? QByteArray()
                                      : QByteArray(values[i], static_cast<qsizetype>(lengths[i])));
        }
        rows.push_back(std::move(row));
    }
};

Query::Query(Connection *connection) : m_connection(connection) {}

Query::~Query() = default;

// The SQL text stays, so the same query can be run again.
void Query::close()
{
    m_data.reset();
    m_active = false;
    m_row = 0;
}

void Query::open()
{
    run(true);
}

void Query::execSql()
{
    run(false);
}

void Query::run(bool wantResult)
{
    // Dropping the old result first means that a failed run leaves the query closed, not showing
    // earlier rows.
    close();
    if (!m_connection)
        throw DbError(QStringLiteral("查询没有连接"));
    const QByteArray text = m_sql.join(u'\n').toUtf8();
    // Filled locally and handed over after success, so a batch that fails midway leaves no partial
    // result behind.
    auto data = std::make_unique<Data>();
    bool kept = false;
    if (!m_connection->execute(text.constData(), static_cast<unsigned long>(text.size()),
                               wantResult ? data.get() : nullptr, &kept)) {
        throw DbError(QString::fromUtf8(m_connection->lastError()),
                      m_connection->lastErrorCode());
    }
    if (!wantResult)
        return;
    // The batch has already run on the server at this point, so its changes are not undone by this
    // error; it carries code 0.
    if (!kept)
        throw DbError(QStringLiteral("命令未返回结果集"));
    m_data = std::move(data);
    m_active = true;
    m_row = 0;
}

int Query::recordCount() const
{
    return m_data ? static_cast<int>(m_data->rows.size()) : 0;
}

int Query::fieldCount() const
{
    return m_data ? static_cast<int>(m_data->columns.size()) : 0;
}

Field Query::field(int index) const
{
    if (index < 0 || index >= fieldCount())
        throw DbError(QStringLiteral("列索引超出范围: %1").arg(index));
    return Field(this, index);
}

// Ignores case. When several columns share a name the first one wins; -1 means no match or no open
// result.
int Query::fieldIndex(const QString &name) const
{
    if (!m_data)
        return -1;
    for (size_t i = 0; i < m_data->columns.size(); ++i) {
        if (m_data->columns[i].name.compare(name, Qt::CaseInsensitive) == 0)
            return static_cast<int>(i);
    }
    return -1;
}

Field Query::fieldByName(const QString &name) const
{
    const int index = fieldIndex(name);
    if (index < 0)
        throw DbError(QStringLiteral("字段 '%1' 未找到").arg(name));
    return Field(this, index);
}

QString Field::fieldName() const
{
    return m_query->m_data->columns[m_index].name;
}

FieldKind Field::kind() const
{
    return m_query->m_data->columns[m_index].kind;
}

bool Field::isNull() const
{
    // With no current row there is nothing to index. Reporting null here makes the text empty and
    // the numbers 0.
    if (m_query->eof())
        return true;
    return m_query->m_data->rows[m_query->m_row].nulls[m_index];
}

QByteArray Field::asBytes() const
{
    if (isNull())
        return {};
    return m_query->m_data->rows[m_query->m_row].values[m_index];
}

QString Field::asString() const
{
    if (isNull())
        return {};
    const QByteArray raw = asBytes();
    switch (kind()) {
    case FieldKind::Decimal:
        // Drops trailing zeros, "35.50" becoming "35.5"; text that Decimal cannot hold exactly is
        // shown as the server sent it.
        if (const auto value = Decimal::parse(QString::fromLatin1(raw)))
            return value->toString();
        return QString::fromLatin1(raw);
    case FieldKind::Float:
        return QString::number(raw.toDouble(), 'g', 15);
    case FieldKind::Date:
        if (const auto text = dateTimeText(raw, false))
            return *text;
        // An invalid date such as "0000-00-00" gives empty text here, whereas an invalid date and
        // time below falls back to the raw text.
        return QDate::fromString(QString::fromLatin1(raw), Qt::ISODate).toString(u"yyyy/MM/dd");
    case FieldKind::DateTime: {
        if (const auto text = dateTimeText(raw, true))
            return *text;
        const QDateTime stamp =
            QDateTime::fromString(QString::fromLatin1(raw.left(19)), u"yyyy-MM-dd HH:mm:ss");
        if (!stamp.isValid())
            return QString::fromLatin1(raw);
        return stamp.time() == QTime(0, 0) ? stamp.toString(u"yyyy/MM/dd")
                                           : stamp.toString(u"yyyy/MM/dd HH:mm:ss");
    }
    case FieldKind::Blob:
        return QString::fromLatin1(raw);
    default:
        return QString::fromUtf8(raw);
    }
}

qint64 Field::asInteger() const
{
    const QString text = asString().trimmed();
    if (text.isEmpty())
        return 0;
    bool ok = false;
    // Whole numbers are tried first because a double would lose digits beyond 2^53.
    const qint64 whole = text.toLongLong(&ok);
    if (ok)
        return whole;
    const double value = text.toDouble(&ok);
    if (!ok)
        throw DbError(QStringLiteral("'%1' 不是有效的整数").arg(text));
    // The cast cuts toward zero, so adding or subtracting a half rounds halves away from zero: 2.5
    // gives 3 and -2.5 gives -3.
    return static_cast<qint64>(value < 0 ? value - 0.5 : value + 0.5);
}

double Field::asFloat() const
{
    const QString text = asString().trimmed();
    // Null and blank text count as 0; other text that is no number throws.
    if (text.isEmpty())
        return 0;
    bool ok = false;
    const double value = text.toDouble(&ok);
    if (!ok)
        throw DbError(QStringLiteral("'%1' 不是有效的浮点数").arg(text));
    return value;
}

} // namespace db
