/*
 * Builds the create statements of a session's two result tables from one shared column list. Both
 * functions wrap sharedColumns, whose flag picks the numeric widths, and paymentResultTable
 * appends four columns of its own. The result is only SQL text, which the caller runs on the
 * connection that will use the table.
 */
#include "runtime/scratchtables.h"

namespace scratch {

namespace {

// The columns both result tables share, as the account set defines them, up to
// 抄表计划; the two differ in a few numeric widths.
QString sharedColumns(bool jump)
{
    const QString whole = jump ? QStringLiteral("numeric(19,0)") : QStringLiteral("numeric(18,0)");
    const QString amount10 = jump ? QStringLiteral("numeric(19,2)") : QStringLiteral("numeric(10,2)");
    const QString deduction = jump ? QStringLiteral("numeric(19,2)") : QStringLiteral("numeric(18,2)");
    // This column differs in scale too: an amount of 12.50 keeps its decimals in N_缴费查询, while
    // L_跃变查询 holds whole numbers.
    const QString invoiced = jump ? QStringLiteral("numeric(19,0)") : QStringLiteral("numeric(10,2)");
    return QStringLiteral(
               "用户编号 varchar(16),水表编号 varchar(16),用户姓名 varchar(30),"
               "所属总表 varchar(16),用水性质 varchar(16),本组序号 int,始抄月份 int,"
               "终抄月份 int,上期示数 %1,本期示数 %1,抄表水量 %1,贴补水量 %1,"
               "水费单价 numeric(19,2),抄表水费 numeric(19,2),容量水费 numeric(19,2),"
               "水资源费 numeric(19,2),最小需量 numeric(19,2),最低水费 numeric(19,2),"
               "排污水费 numeric(19,2),上期欠费 numeric(19,2),滞纳金 numeric(19,2),"
               "本期金额 %2,扣除预存 %3,开票金额 %4,预存余额 %3,累积欠费 numeric(19,2),"
               "抄表人员 varchar(16),报修电话 varchar(16),收费人员 varchar(16),"
               "时间跨度 varchar(16),制据日期 varchar(16),票据编号 %1,"
               "票据状态 varchar(16),用户状态 varchar(10),收费与否 varchar(10),"
               "收费模式 varchar(30),水表型号 varchar(20),收费方式 varchar(10),"
               "抄表计划 varchar(16)")
        .arg(whole, amount10, deduction, invoiced);
}

} // namespace

QString paymentResultTable()
{
    // A temporary table the session already has is left as it is, rows included, so creating it
    // again does not empty it.
    return QStringLiteral("create temporary table if not exists N_缴费查询 (")
           + sharedColumns(false)
           + QStringLiteral(",收滞与否 tinyint,收滞日期 datetime,当前日期 datetime,"
                            "收滞金额 numeric(18,2)) ENGINE=InnoDB");
}

QString jumpResultTable()
{
    return QStringLiteral("create temporary table if not exists L_跃变查询 (")
           + sharedColumns(true) + QStringLiteral(") ENGINE=InnoDB");
}

} // namespace scratch
