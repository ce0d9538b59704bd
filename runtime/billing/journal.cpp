/*
 * Checks what is typed for the yearly receipt table and builds the SQL that creates the table and
 * adds a row to it. ensureJournal() runs its statement at once, while journalInsert() only returns
 * text for the caller to execute. The column names stand both in kJournalColumns and in the
 * insert's own list, so a renamed column must change in both.
 */
#include "runtime/billing/journal.h"

#include "runtime/U_subsoft.h"
#include "runtime/clock.h"
#include "runtime/indexes.h"

#include <QDate>
#include <QStringList>

namespace billing {

namespace {

// The columns of every year's journal; the amount is whole yuan.
const char16_t kJournalColumns[] =
    u"类型 varchar(50),用户编号 varchar(16),"
    u"户主姓名 varchar(30),收费人 varchar(16),"
    u"结算方式 varchar(16),收费类型 varchar(16),收款金额 int,"
    u"票据编号 varchar(16),票据状态 varchar(10),"
    u"销账人 varchar(16),收款时间 datetime,"
    u"收款交接 varchar(16),时间备注 datetime,备注 varchar(50),"
    u"收费方式 varchar(16)";

// Only a zero-length text becomes SQL null; a text of blanks still goes to quoted().
QString textOrNull(const QString &text)
{
    return text.isEmpty() ? QStringLiteral("null") : quoted(text);
}

} // namespace

QString journalColumns()
{
    return QString::fromUtf16(kJournalColumns);
}

QString ensureJournal(db::Query &query, const QDate &date)
{
    const QString journal = YearTableName(date);
    QStringList definitions;
    // Splitting at commas works because no type in the list contains one; numeric(19,2) would be
    // cut into two broken definitions.
    for (const QString &column : journalColumns().split(u',')) {
        const qsizetype blank = column.indexOf(u' ');
        definitions << quotedName(column.left(blank)) + column.mid(blank) + QStringLiteral(" NULL");
    }
    // Two workstations may meet here at the first payment of a year.
    RunSql(query,
           QStringLiteral("CREATE TABLE IF NOT EXISTS %1(%2%3) ENGINE=InnoDB")
               .arg(quotedName(journal), definitions.join(u','), schema::indexClauses(journal)),
           false);
    return journal;
}

bool isWholeYuan(const db::Decimal &amount)
{
    return amount.isWhole();
}

std::optional<QString> paymentDateProblem(const QString &caption, const QDate &date,
                                          int journalYear)
{
    // Tested first, so a date that fails both rules is reported as later than today.
    if (date > workstation::today())
        return caption + QStringLiteral("不能晚于今天！");
    if (journalYear != 0 && date.year() != journalYear)
        return caption
               + QStringLiteral("必须在%1年内：收款记录写在%1年的收费流水中！").arg(journalYear);
    return std::nullopt;
}

std::optional<QString> centsProblem(const QString &caption, const QString &text)
{
    if (text.trimmed().isEmpty())
        return std::nullopt;
    const std::optional<db::Decimal> amount = db::Decimal::parse(text.trimmed());
    if (!amount)
        return caption + QStringLiteral("必须是数字！");
    if (!isWholeYuan(*amount))
        return caption + QStringLiteral("必须是整元金额（不能有角分）！");
    return std::nullopt;
}

QString journalInsert(const QString &journal, const JournalRow &row)
{
    if (!isWholeYuan(row.amount))
        throw CentsRefused("收款金额必须是整元金额（不能有角分）：" + row.amount.toString().toStdString());
    // The values match the insert's columns by position alone. The amount goes in unquoted with no
    // decimals, which loses nothing after the check above.
    const QStringList values = {
        textOrNull(row.kind),          textOrNull(row.customerNumber),
        textOrNull(row.holderName),    textOrNull(row.cashier),
        textOrNull(row.settlement),    textOrNull(row.chargeType),
        row.amount.toString(0),        textOrNull(row.receiptNumber),
        textOrNull(row.receiptState),  textOrNull(row.postedBy),
        row.receivedAt.isEmpty() ? QStringLiteral("now()") : quoted(row.receivedAt),
        textOrNull(row.handover),      textOrNull(row.timeRemark),
        textOrNull(row.remark),        textOrNull(row.method),
    };
    // One arg() call fills in both texts, so a %1 or %2 typed in a remark is not taken for a
    // placeholder.
    return QStringLiteral("insert into %1 (类型,用户编号,户主姓名,收费人,结算方式,收费类型,收款金额,"
                          "票据编号,票据状态,销账人,收款时间,收款交接,时间备注,备注,收费方式) "
                          "values (%2);\n")
        .arg(journal, values.join(u','));
}

} // namespace billing
