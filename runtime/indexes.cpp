#include "runtime/indexes.h"

#include "runtime/U_subsoft.h"

#include <QHash>
#include <QRegularExpression>
#include <QSet>

namespace schema {

namespace {

// Lookups of the daily work: a customer's or a meter's bills, reading account,
// customer row, meter and prepaid balance; a group's accounts; the open bills of a
// plan; a cashier's day, a receipt's voucher and a customer's receipts in the journal.
const Index kAccountSetIndexes[] = {
    {QStringLiteral("K_欠费用户"), {QStringLiteral("用户编号")}},
    {QStringLiteral("K_欠费用户"), {QStringLiteral("抄表计划"), QStringLiteral("水表编号")}},
    {QStringLiteral("G_抄表信息"), {QStringLiteral("水表编号")}},
    {QStringLiteral("G_抄表信息"), {QStringLiteral("用户编号")}},
    {QStringLiteral("G_抄表信息"), {QStringLiteral("所属总表")}},
    {QStringLiteral("H_用户信息"), {QStringLiteral("用户编号")}},
    {QStringLiteral("H_用户信息"), {QStringLiteral("供电户号")}},
    {QStringLiteral("E_水表信息"), {QStringLiteral("水表编号")}},
    {QStringLiteral("E_预存水费"), {QStringLiteral("水表编号")}},
    // A customer's prepaid balance and prepayments, as the queries join them.
    {QStringLiteral("E_预存水费"), {QStringLiteral("用户编号")}},
    {QStringLiteral("E_预存流水"), {QStringLiteral("用户编号")}},
    // The submission rolls a plan's master readings into the register by alias: one
    // look-up per master instead of every pair of a city's masters.
    {QStringLiteral("D_总表信息"), {QStringLiteral("总表别名")}},
    // A customer meter's suspension and closure orders, which other orders and the
    // survey read under a lock: without an index the lock would take every order.
    {QStringLiteral("F_暂停营业"), {QStringLiteral("水表编号")}},
    {QStringLiteral("F_销户营业"), {QStringLiteral("水表编号")}},
};

const QRegularExpression &journalPattern()
{
    static const QRegularExpression pattern(QStringLiteral("^SF_[0-9]{4}$"),
                                            QRegularExpression::CaseInsensitiveOption);
    return pattern;
}

QString columnList(const QStringList &columns)
{
    QStringList names;
    for (const QString &column : columns)
        names << quotedName(column);
    return u'(' + names.join(u',') + u')';
}

// A plan's tables are named after it ("CB_2026N01_2026N02_A"); the suffix says which.
const QRegularExpression &planTablePattern()
{
    static const QRegularExpression pattern(
        QStringLiteral("^CB_[0-9]{4}N[0-9]{2}_[0-9]{4}N[0-9]{2}_([AB])$"),
        QRegularExpression::CaseInsensitiveOption);
    return pattern;
}

} // namespace

QString indexName(const QStringList &columns)
{
    return QStringLiteral("ix_") + columns.join(u'_');
}

QString indexClause(const QStringList &columns)
{
    return QStringLiteral("INDEX ") + quotedName(indexName(columns)) + u' ' + columnList(columns);
}

QString createIndexStatement(const QString &table, const QStringList &columns,
                             const QString &database)
{
    const QString where =
        (database.isEmpty() ? QString() : quotedName(database) + u'.') + quotedName(table);
    return QStringLiteral("CREATE INDEX IF NOT EXISTS ") + quotedName(indexName(columns))
        + QStringLiteral(" ON ") + where + u' ' + columnList(columns);
}

QList<Index> accountSetIndexes()
{
    return QList<Index>(std::begin(kAccountSetIndexes), std::end(kAccountSetIndexes));
}

QList<Index> journalIndexes(const QString &journal)
{
    // A customer's receipts of the year, as the customer file lists them.
    return {{journal, {QStringLiteral("收款时间"), QStringLiteral("收费人")}},
            {journal, {QStringLiteral("备注")}},
            {journal, {QStringLiteral("用户编号")}}};
}

QList<QStringList> planIndexColumns(QChar suffix)
{
    if (suffix.toUpper() == u'A')
        return {{QStringLiteral("水表编号")},
                {QStringLiteral("所属总表"), QStringLiteral("本组序号")},
                {QStringLiteral("用户编号")}};
    if (suffix.toUpper() == u'B')
        return {{QStringLiteral("总表名称")}};
    return {};
}

QString indexClauses(const QString &table)
{
    QList<Index> indexes =
        journalPattern().match(table).hasMatch() ? journalIndexes(table) : accountSetIndexes();
    QString clauses;
    for (const Index &index : indexes) {
        if (index.table.compare(table, Qt::CaseInsensitive) == 0)
            clauses += QStringLiteral(",") + indexClause(index.columns);
    }
    return clauses;
}

QStringList journalIndexStatements(const QString &journal, const QString &database)
{
    QStringList statements;
    for (const Index &index : journalIndexes(journal))
        statements << createIndexStatement(index.table, index.columns, database);
    return statements;
}

QList<Index> missingIndexes(db::Query &query, const QString &database)
{
    // Names are kept in lower case on this server (lower_case_table_names=1); a table
    // without any index still comes with a row (index name null).
    RunSql(query,
           QStringLiteral("select t.table_name T, s.index_name I from information_schema.tables t "
                          "left join information_schema.statistics s on "
                          "s.table_schema=t.table_schema and s.table_name=t.table_name "
                          "where t.table_schema=%1")
               .arg(quoted(database.toLower())),
           true);
    QHash<QString, QSet<QString>> present;
    for (query.first(); !query.eof(); query.next()) {
        QSet<QString> &names = present[query.fieldByName(QStringLiteral("T")).asString().toLower()];
        const QString index = query.fieldByName(QStringLiteral("I")).asString();
        if (!index.isEmpty())
            names.insert(index.toLower());
    }
    QList<Index> wanted = accountSetIndexes();
    for (auto table = present.cbegin(); table != present.cend(); ++table) {
        if (journalPattern().match(table.key()).hasMatch())
            wanted += journalIndexes(table.key().toUpper());
        const QRegularExpressionMatch plan = planTablePattern().match(table.key());
        if (plan.hasMatch()) {
            for (const QStringList &columns : planIndexColumns(plan.captured(1).at(0)))
                wanted += Index{table.key().toUpper(), columns};
        }
    }
    QList<Index> missing;
    for (const Index &index : wanted) {
        const auto table = present.constFind(index.table.toLower());
        if (table != present.cend() && !table->contains(indexName(index.columns).toLower()))
            missing << index;
    }
    return missing;
}

int ensureIndexes(db::Query &query, const QString &database)
{
    const QList<Index> missing = missingIndexes(query, database);
    for (const Index &index : missing)
        RunSql(query, createIndexStatement(index.table, index.columns, database), false);
    return missing.size();
}

int ensureWidePlanColumns(db::Query &query, const QString &database)
{
    RunSql(query,
           QStringLiteral("select column_name from information_schema.columns where "
                          "table_schema=%1 and table_name='j_抄表计划' and column_name in "
                          "('抄表范围','加锁总表') and data_type<>'mediumtext' order by 1")
               .arg(quoted(database.toLower())),
           true);
    QStringList changes;
    for (query.first(); !query.eof(); query.next())
        changes << QStringLiteral("MODIFY %1 mediumtext NULL").arg(quotedName(query.field(0).asString()));
    if (changes.isEmpty())
        return 0;
    RunSql(query,
           QStringLiteral("ALTER TABLE %1.`J_抄表计划` %2")
               .arg(quotedName(database), changes.join(u',')),
           false);
    return changes.size();
}

} // namespace schema
