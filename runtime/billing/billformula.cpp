#include "runtime/billing/billformula.h"

#include "runtime/billing/readingcharge.h"

#include "runtime/U_subsoft.h"
#include "runtime/guardedbatch.h"

#include <QRegularExpression>
#include <QStringList>

#include <algorithm>

namespace billing {

namespace {

// The settlement's rows, fixed at its start: every statement after the first changes
// what "not billed yet" means, so the set is taken once into a session table.
const QString kSettledRows = QStringLiteral("wh_settle_rows");
// The groups of each part of a settlement in parts, so that a part reaches its own
// rows through the group index instead of reading the whole bill table.
const QString kSettledGroups = QStringLiteral("wh_settle_groups");
// Every assignment of an UPDATE reads the row as it was; a multi-table UPDATE promises
// no order of its assignments otherwise.
const QString kSimultaneously = QStringLiteral(
    "SET STATEMENT sql_mode='STRICT_ALL_TABLES,NO_BACKSLASH_ESCAPES,ERROR_FOR_DIVISION_BY_ZERO,"
    "NO_ENGINE_SUBSTITUTION,SIMULTANEOUS_ASSIGNMENT' FOR ");

QString mode(const char16_t *text)
{
    return quoted(QString::fromUtf16(text));
}

// The bill rows a batch works on: SQL over the bill table as alias a, with every
// value quoted, that stays true for the same rows through the whole batch. from, when
// given, replaces the bill table alone: tables that lead the server from a small list
// of the rows to them.
struct BillRows
{
    QString condition;
    QString from;
};

// The balance rows (alias e) of the customer meter of rows (alias bills): the meter
// number alone would also find a closed account's balance on a number refitted since.
QString ownBalance(const QString &bills)
{
    return QStringLiteral("e.水表编号=%1.水表编号 and e.用户编号<=>%1.用户编号").arg(bills);
}

// A total that a counter could collect: not empty, not below 0.
const QString kBillable = QStringLiteral("a.本期金额 >= 0");

// The formula from the balance to the receipt, on rows of plan's bill table.
QString billFormula(const Plan &plan, const BillRows &rows, const QString &journal,
                    const QString &today)
{
    const QString table =
        rows.from.isEmpty() ? plan.billTable() + QStringLiteral(" a") : rows.from;
    const QString where = QStringLiteral(" where ") + rows.condition;
    const QString billable = where + QStringLiteral(" and ") + kBillable;
    const QString planName = quoted(plan.name());
    const QString day = quoted(today);
    const QString extras =
        QStringLiteral("a.容量水费+a.水资源费+a.上期欠费+a.滞纳金");
    QString sql;

    // The balance of the row's own customer meter as it stands, plus what an earlier bill
    // of the row took from it. A closed account keeps its balance row under the meter
    // number, which may have gone back to stock and on to another customer since: a
    // balance is found, and replaced below, by customer and meter together.
    sql += QStringLiteral("update %1 set a.预存余额=ifnull((select sum(e.预存金额) from "
                          "E_预存水费 e where %2),0)+ifnull(a.扣除预存,0)")
               .arg(table, ownBalance(QStringLiteral("a")))
           + where + QStringLiteral(";\n");
    sql += QStringLiteral("update %1 set a.本期金额=case a.收费模式 "
                          "when %2 then round((a.最小需量+%6)*a.水费单价+%5,2) "
                          "when %3 then round(a.最小需量*a.水费单价+a.抄表水费+%5,2) "
                          "when %4 then round(a.抄表水费+%5,2) else a.本期金额 end")
               .arg(table, mode(kModeBase), mode(kModeBaseAndVolume), mode(kModeVolume),
                    extras, appliedExtraExpression(QStringLiteral("a"), QStringLiteral("a.抄表水量")))
           + where + QStringLiteral(";\n");
    sql += QStringLiteral("update %1 set a.开票金额=round(a.本期金额,0),"
                          "a.累积欠费=a.本期金额-round(a.本期金额,0),a.制据日期=%2,"
                          "a.票据状态='待出票'")
               .arg(table, day)
           + billable + QStringLiteral(";\n");
    // Whole yuan from the balance, and only from an invoice above 0.
    sql += QStringLiteral("update %1 set a.扣除预存=if(a.开票金额>0,"
                          "greatest(0,least(a.开票金额,floor(a.预存余额))),0)")
               .arg(table)
           + billable + QStringLiteral(";\n");
    // 收费方式 and 收费与否 go by the invoice left to pay.
    sql += kSimultaneously
           + QStringLiteral("update %1 set a.开票金额=a.开票金额-a.扣除预存,"
                            "a.预存余额=a.预存余额-a.扣除预存,"
                            "a.收费方式=if(a.扣除预存>0 and a.开票金额-a.扣除预存=0,'预存','现金'),"
                            "a.收费与否=if(a.开票金额-a.扣除预存=0,'已收','未收')")
                 .arg(table)
           + billable + QStringLiteral(";\n");

    // The deletions go from the batch's rows to the balances and open bills: the other
    // way round reads every balance, or every open bill of the plan, for each part.
    sql += QStringLiteral("delete e from (select distinct a.用户编号,a.水表编号 from %1%2) x "
                          "straight_join E_预存水费 e on %3;\n")
               .arg(table, billable, ownBalance(QStringLiteral("x")));
    sql += QStringLiteral("insert into E_预存水费 (用户编号,水表编号,预存金额) select "
                          "a.用户编号,a.水表编号,a.预存余额 from %1%2 and a.预存余额<>0;\n")
               .arg(table, billable);

    // The open bill repeats the row's first 39 columns.
    QStringList columns = billColumnNames();
    columns.removeLast();
    QStringList values;
    for (const QString &column : columns) {
        if (column == QStringLiteral("票据状态"))
            values << QStringLiteral("if(a.开票金额=0,'待打印',a.票据状态)");
        else if (column == QStringLiteral("收费人员"))
            values << QStringLiteral("if(a.开票金额=0,'预收',a.收费人员)");
        else
            values << QStringLiteral("a.") + column;
    }
    sql += QStringLiteral("delete k from (select distinct a.水表编号 from %2%3) x "
                          "straight_join K_欠费用户 k on k.抄表计划=%1 and k.水表编号=x.水表编号;\n")
               .arg(planName, table, where);
    sql += QStringLiteral("insert into K_欠费用户 (%1,收滞日期,收滞金额) select %2,%3,"
                          "a.本期金额 from %4%5;\n")
               .arg(columns.join(u','), values.join(u','), day, table, billable);

    // The prepaid part as a receipt: whole yuan by construction.
    sql += QStringLiteral("insert into %1 (类型,用户编号,户主姓名,收费人,收费类型,收款金额,"
                          "收款时间,备注,收款交接,收费方式,结算方式) select '已收',a.用户编号,"
                          "a.用户姓名,a.收费人员,%2,a.扣除预存,a.制据日期,a.水表编号,'未入账',"
                          "'预存','预存' from %3%4 and a.扣除预存>0;\n")
               .arg(journal, planName, table, billable);
    return sql;
}

QString guardReading(const Plan &plan)
{
    return refuseUnlessReading(plan, notReadingMessage());
}

} // namespace

QString notReadingMessage()
{
    return QStringLiteral("该抄表计划已经提交或者被删除,不能再出账单,请刷新后重试！");
}

QString negativeBillMessage()
{
    return QStringLiteral("修改后该户的本期金额为空或者小于0,不能重新出票,请检查示数！");
}

QString receiptsChangedMessage()
{
    return QStringLiteral("该户本计划的收费记录已经被其他工作站改变(可能刚刚收费),本次修改没有保存,"
                          "请重新查询后再修改底数！");
}

QString correctionColumns()
{
    return QStringLiteral(
        "用户编号,水表编号,用户姓名,所属总表,用水性质,本组序号,始抄月份,终抄月份,上期示数,"
        "本期示数,抄表水量,贴补水量,水费单价,抄表水费,容量水费,水资源费,最小需量,排污水费,"
        "上期欠费,滞纳金,本期金额,扣除预存,开票金额,预存余额,累积欠费,抄表人员,报修电话,"
        "收费人员,时间跨度,制据日期,票据编号,票据状态");
}

namespace {

// The rows of the journals that a correction of meter in plan voids.
QString planReceipts(const Plan &plan, const QString &meter)
{
    return QStringLiteral("收费类型=%1 and 备注=%2").arg(quoted(plan.name()), quoted(meter));
}

// One journal's share of the fingerprint: every row of the meter for the plan, with
// what identifies it, in a fixed order (NULL when there is none).
QString fingerprintOf(const QString &journal)
{
    const QString row =
        QStringLiteral("concat_ws('|','%1',coalesce(类型,''),coalesce(收费方式,''),"
                       "coalesce(票据编号,''),coalesce(收款金额,''),coalesce(收款时间,''),"
                       "coalesce(收费人,''))")
            .arg(journal);
    return QStringLiteral("group_concat(%1 order by %1 separator ';')").arg(row);
}

QString fingerprintVariable(qsizetype i)
{
    return QStringLiteral("@wh_receipts_%1").arg(i);
}

} // namespace

ReceiptsSeen receiptsSeen(const Runner &run, db::Query &query, const Plan &plan,
                          const QString &meter)
{
    // Nothing of the plan can have been collected before the year it starts in.
    const int firstYear = plan.name().left(4).toInt();
    run.open(query, QStringLiteral("select table_name from information_schema.tables where "
                                   "table_schema=database() and table_name like 'sf%'"));
    static const QRegularExpression journalName(QStringLiteral("^sf_([0-9]{4})$"),
                                                QRegularExpression::CaseInsensitiveOption);
    QList<int> years;
    for (query.first(); !query.eof(); query.next()) {
        const QRegularExpressionMatch match = journalName.match(query.field(0).asString());
        if (match.hasMatch() && match.captured(1).toInt() >= firstYear)
            years << match.captured(1).toInt();
    }
    std::sort(years.begin(), years.end());
    ReceiptsSeen seen;
    QStringList parts;
    for (int year : years) {
        const QString journal = QStringLiteral("SF_%1").arg(year);
        seen.journals << journal;
        parts << QStringLiteral("(select %1 from %2 where %3)")
                     .arg(fingerprintOf(journal), journal, planReceipts(plan, meter));
    }
    if (parts.isEmpty())
        return seen;
    run.open(query, QStringLiteral("select concat_ws('#',%1)").arg(parts.join(u',')));
    seen.fingerprint = query.field(0).asString();
    return seen;
}

QString meterRebilling(const Plan &plan, const QString &meter, Reading reading, qint64 value,
                       const ReceiptsSeen &seen, const QString &journal, const QString &today)
{
    const QString table = plan.billTable();
    const QString where = QStringLiteral(" where a.水表编号=") + quoted(meter);
    const QString receipts = planReceipts(plan, meter);
    QString sql = guardReading(plan);
    // The receipts stay locked to the end: no collection can be posted in between.
    QStringList variables;
    for (qsizetype i = 0; i < seen.journals.size(); ++i) {
        sql += guard::resetVariable(fingerprintVariable(i))
               + guard::lockInto(fingerprintVariable(i), fingerprintOf(seen.journals[i]),
                                 seen.journals[i] + QStringLiteral(" where ") + receipts);
        variables << fingerprintVariable(i);
    }
    if (!variables.isEmpty()) {
        sql += guard::refuseUnless(QStringLiteral("concat_ws('#',%1) = %2")
                                       .arg(variables.join(u','), quoted(seen.fingerprint)),
                                   receiptsChangedMessage());
    }
    sql += QStringLiteral("update %1 a set a.%2=%3")
               .arg(table,
                    reading == Reading::Previous ? QStringLiteral("上期示数")
                                                 : QStringLiteral("本期示数"),
                    QString::number(value))
           + where + QStringLiteral(";\n");
    sql += QStringLiteral("update %1 a set a.抄表水量=a.本期示数-a.上期示数")
               .arg(table)
           + where + QStringLiteral(";\n");
    sql += QStringLiteral("update %1 a set a.抄表水费=%2")
               .arg(table, waterChargeExpression(QStringLiteral("a")))
           + where + QStringLiteral(";\n");
    for (const QString &voided : seen.journals)
        sql += QStringLiteral("update %1 set 类型='作废' where %2;\n").arg(voided, receipts);
    sql += billFormula(plan, BillRows{QStringLiteral("a.水表编号=") + quoted(meter), QString()},
                       journal, today);
    sql += QStringLiteral("set @wh_unbillable=(select count(*) from %1 a%2 and "
                          "not ifnull(%3,false));\n")
               .arg(table, where, kBillable);
    sql += guard::refuseUnless(QStringLiteral("@wh_unbillable = 0"), negativeBillMessage());
    sql += QStringLiteral("select %1 from %2 a%3 order by 本组序号")
               .arg(correctionColumns(), table, where);
    return sql;
}

QString carriedRemainderChange(const QString &bills)
{
    const QString changes =
        QStringLiteral("select 用户编号,水表编号,sum(本期金额-round(本期金额,0)-coalesce(累积欠费,0)) d "
                       "from K_欠费用户 %1 and 抄表计划 in (select j.计划名称 from J_抄表计划 j "
                       "where j.计划状态='完成')")
            .arg(bills);
    const QString ownAccount =
        QStringLiteral("exists (select 1 from G_抄表信息 a where a.用户编号=%1.用户编号 and "
                       "a.水表编号=%1.%2)");
    // The account a bill belongs to is the customer's under the meter the bill names
    // (an account closed on a reused meter number belongs to another customer) or, when
    // a swap moved it (F_故障归档), under the meter fitted last. Swapped meters are few:
    // only their bills follow the chain of swaps.
    QString sql = QStringLiteral("update G_抄表信息 g join (%1 group by 用户编号,水表编号) t on "
                                 "t.用户编号=g.用户编号 and t.水表编号=g.水表编号 set "
                                 "g.累积欠费=coalesce(g.累积欠费,0)+t.d;\n")
                      .arg(changes);
    sql += QStringLiteral(
               "update G_抄表信息 g join (select r.用户编号 u,r.现表 m,sum(r.d) d from (select "
               "c.用户编号,c.现表,c.d,row_number() over (partition by c.用户编号,c.原表 order by "
               "c.n desc) k from (with recursive chain(用户编号,原表,现表,d,n) as (select "
               "用户编号,cast(水表编号 as char(40)),cast(水表编号 as char(40)),d,0 from (%1 "
               "group by 用户编号,水表编号) b where not %2 union all select c.用户编号,c.原表,"
               "f.新表编号,c.d,c.n+1 from chain c join F_故障归档 f on f.用户编号=c.用户编号 and "
               "f.坏表编号=c.现表 where c.n<20) select * from chain) c where c.n>0 and %3) r "
               "where r.k=1 group by r.用户编号,r.现表) t on t.u=g.用户编号 and t.m=g.水表编号 "
               "set g.累积欠费=coalesce(g.累积欠费,0)+t.d;\n")
               .arg(changes, ownAccount.arg(QStringLiteral("b"), QStringLiteral("水表编号")),
                    ownAccount.arg(QStringLiteral("c"), QStringLiteral("现表")));
    return sql;
}

QString collectedReceipts(const Plan &plan, const QString &meter, const QStringList &journals)
{
    QStringList selects;
    for (const QString &journal : journals) {
        selects << QStringLiteral("select 票据编号,收款金额,收款时间 from %1 where %2 and "
                                  "类型='已收' and ifnull(收费方式,'')<>'预存'")
                       .arg(journal, planReceipts(plan, meter));
    }
    if (selects.isEmpty())
        return QStringLiteral("select 票据编号,收款金额,收款时间 from %1 where 1=0")
            .arg(YearTableName());
    return selects.join(QStringLiteral(" union all ")) + QStringLiteral(" order by 收款时间");
}

namespace {

// Rows of a locked group that have no bill of the plan yet.
QString unsettledCondition(const Plan &plan)
{
    const QString name = quoted(plan.name());
    // The lock list holds every group of a city's plan: it is searched once per group
    // of the bill table (read from the group index), not once per bill row.
    return QStringLiteral("a.水表编号 is not null and a.收费与否 is null "
                          "and a.所属总表 in (select t.g from (select distinct l.所属总表 g "
                          "from %2 l) t where locate(concat('&',t.g,'&'),concat('&',ifnull(("
                          "select j.加锁总表 from J_抄表计划 j where j.计划名称=%1),'')))>0) "
                          "and not exists (select 1 from K_欠费用户 k where k.抄表计划=%1 "
                          "and k.水表编号=a.水表编号)")
        .arg(name, plan.billTable());
}

} // namespace

QString unsettledCount(const Plan &plan)
{
    return QStringLiteral("select count(*) from %1 a where %2")
        .arg(plan.billTable(), unsettledCondition(plan));
}

QString planSettlement(const Plan &plan, const QString &journal, const QString &today)
{
    return planSettlementParts(plan, journal, today, {QStringList()}).join(QString());
}

QStringList planSettlementParts(const Plan &plan, const QString &journal, const QString &today,
                                const QList<QStringList> &groupParts)
{
    const QString table = plan.billTable();
    const bool inParts = groupParts.size() > 1 || !groupParts.value(0).isEmpty();
    QStringList parts;
    // The rows are fixed before any is billed: every statement of the formula changes
    // what "not billed yet" means. Each row is marked with its part, so that a part
    // looks up its own rows only.
    QString head = guardReading(plan);
    // It holds every row of a city's settlement (some 100 bytes each): the limit of
    // a session's memory tables (16 MB) would end it near 150 000 rows.
    head += QStringLiteral("drop temporary table if exists %1;\n"
                           "SET STATEMENT max_heap_table_size=1073741824 FOR "
                           "create temporary table %1 (水表编号 varchar(20) COLLATE "
                           "gbk_chinese_ci NOT NULL, 部分 int NOT NULL, PRIMARY KEY (水表编号), "
                           "KEY USING BTREE (部分)) ENGINE=MEMORY;\n")
                .arg(kSettledRows);
    if (inParts) {
        head += QStringLiteral("drop temporary table if exists %1;\n"
                               "create temporary table %1 (所属总表 varchar(16) COLLATE "
                               "gbk_chinese_ci NOT NULL, 部分 int NOT NULL, PRIMARY KEY (所属总表), "
                               "KEY USING BTREE (部分)) ENGINE=MEMORY;\n")
                    .arg(kSettledGroups);
        QStringList values;
        for (qsizetype k = 0; k < groupParts.size(); ++k) {
            for (const QString &group : groupParts[k])
                values << QStringLiteral("(%1,%2)").arg(quoted(group), QString::number(k));
        }
        head += QStringLiteral("insert ignore into %1 values %2;\n")
                    .arg(kSettledGroups, values.join(u','));
    }
    for (qsizetype k = 0; k < groupParts.size(); ++k) {
        const QString from =
            inParts ? QStringLiteral("%1 p straight_join %2 a on a.所属总表=p.所属总表 where p.部分=%3 and ")
                          .arg(kSettledGroups, table, QString::number(k))
                    : table + QStringLiteral(" a where ");
        parts << QStringLiteral("insert ignore into %1 select a.水表编号,%2 from %3%4;\n")
                     .arg(kSettledRows, QString::number(k), from, unsettledCondition(plan));
    }
    parts.first().prepend(head);
    for (qsizetype k = 0; k < groupParts.size(); ++k) {
        // Led from the part's rows; the group keeps a meter number that also stands in
        // another group to the row of this part's group.
        const QString part = QString::number(k);
        BillRows rows{QStringLiteral("r.部分=") + part,
                      QStringLiteral("%1 r straight_join %2 a on a.水表编号=r.水表编号")
                          .arg(kSettledRows, table)};
        if (inParts) {
            rows.from += QStringLiteral(" straight_join %1 p on p.所属总表=a.所属总表 and p.部分=%2")
                             .arg(kSettledGroups, part);
        }
        QString sql = billFormula(plan, rows, journal, today);
        // A total nobody could collect gets no bill; the row counts as settled all the
        // same, so the next settlement does not offer it again.
        sql += QStringLiteral("update %1 set a.收费与否='不出票' where %2 and not ifnull(%3,false);\n")
                   .arg(rows.from, rows.condition, kBillable);
        parts << sql;
    }
    parts << QStringLiteral(
                 "select ifnull(a.所属总表,'合计') 总表名称,count(*) 账单户数,"
                 "sum(a.收费与否='未收') 未收户数,sum(a.收费与否='已收') 预存结清户数,"
                 "sum(a.本期金额) 本期金额,sum(a.扣除预存) 扣除预存,sum(a.开票金额) 开票金额 "
                 "from %1 a where a.水表编号 in (select 水表编号 from %2) and %3 "
                 "group by a.所属总表 with rollup")
                 .arg(table, kSettledRows, kBillable);
    return parts;
}

} // namespace billing
