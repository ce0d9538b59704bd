/*
 * Supplies the checks and the SQL that put an installed meter on the books. A caller tests the
 * fees with advanceCoversFees, then joins the guards and archiveStatements into one batch. The
 * guards have to come first, because archiveStatements itself changes what meterReadyGuard tests:
 * the meter leaves 待装 and gets an open account.
 */
#include "runtime/workorder/installation.h"

#include "runtime/billing/registerlimit.h"
#include "runtime/guardedbatch.h"

namespace installation {

bool advanceCoversFees(db::Decimal openingFee, db::Decimal materialFee, db::Decimal otherFee,
                       db::Decimal advance)
{
    // Equal is enough: fees of 100, 200 and 50 need 350, and an advance of 350 leaves a prepaid
    // balance of 0.
    return advance >= openingFee + materialFee + otherFee;
}

QString advanceBelowFeesMessage()
{
    return QStringLiteral("预收费用必须不小于前三项费用之和！");
}

QString initialReadingGuard(const QString &meter)
{
    // max() returns one row even for an unknown meter, and coalesce turns its null into 0, so the
    // comparison has a number to work with.
    return billing::refuseAboveRegister(
        meter,
        QStringLiteral("(select coalesce(max(初始示数),0) from E_水表信息 where 水表编号=%1)")
            .arg(meter),
        QStringLiteral("该水表的初始示数大于它的最大示数，请先在[水表入库]的信息修改中核实该水表！"));
}

QString meterReadyGuard(const QString &orderCondition)
{
    // The meter is looked up from the order inside the batch, so both checks see the number the
    // order holds at that moment.
    const QString orderMeter =
        QStringLiteral("(select 水表编号 from F_报装申请 where %1)").arg(orderCondition);
    return guard::lockInto(QStringLiteral("@wh_meter_ready"), QStringLiteral("count(*)"),
                           QStringLiteral("E_水表信息 where 水表编号=%1 and 水表状态='待装'")
                               .arg(orderMeter))
        + guard::refuseUnless(QStringLiteral("@wh_meter_ready = 1"),
                              QStringLiteral("该传票的水表已经不是待装状态（可能已被其他工作站安装或"
                                             "修改），不能归档！"))
        // A closed ("销户") account keeps its row with the meter number; the meter has
        // come back through calibration and stock since, so only an open account counts.
        + guard::lockInto(QStringLiteral("@wh_meter_accounts"), QStringLiteral("count(*)"),
                          QStringLiteral("G_抄表信息 where 水表编号=%1 and "
                                         "coalesce(抄表状态,'')<>'销户'")
                              .arg(orderMeter))
        + guard::refuseUnless(QStringLiteral("@wh_meter_accounts = 0"),
                              QStringLiteral("该水表已经是其他用户的水表，不能归档！"));
}

// The balance is updated before it is inserted. An advance of 500 with fees of 350 leaves 150: an
// existing row gains it, and only a missing row is inserted. The other way round, a new row would
// be inserted with 150 and then raised to 300.
QString archiveStatements(const QString &orderCondition, int archiveMonth)
{
    // The alias is put before orderCondition as text, so it reaches only the first column name.
    // That is why the condition has to be a single comparison that starts with the column.
    const QString order = QStringLiteral(" from F_报装申请 f where f.") + orderCondition;
    return QStringLiteral(
               "insert into G_抄表信息 (水表编号,用户编号,用水性质,最小需量,所属总表,收费模式,抄表计划,"
               "水表示数,抄表时间,贴补水量,累积欠费,抄表状态) select f.水表编号,f.用户编号,f.用水性质,"
               "f.最小需量,f.所属总表,f.收费模式,'New',coalesce((select e.初始示数 from E_水表信息 e "
               "where e.水表编号=f.水表编号),0),%1,0,0,'正常'")
               .arg(archiveMonth)
        + order + QStringLiteral(";\n")
        + QStringLiteral("insert into H_用户信息 (用户编号,户主姓名,联系人,联系电话,家庭住址,本组序号,"
                         "供电户号,安装日期) select f.用户编号,f.申请户主,f.联系人,f.联系电话,f.家庭住址,"
                         "f.本组序号,f.供电户号,f.施工日期")
        + order
        + QStringLiteral(" and not exists (select 1 from H_用户信息 h where h.用户编号=f.用户编号);\n")
        + QStringLiteral("update E_水表信息 set 水表状态='在用' where 水表编号=(select f.水表编号")
        + order + QStringLiteral(");\n")
        + QStringLiteral("update E_预存水费 p join F_报装申请 f on p.用户编号=f.用户编号 and "
                         "p.水表编号=f.水表编号 set p.预存金额=p.预存金额+(f.预收费用-f.开户费用-"
                         "f.材料费用-f.其他费用) where f.")
        + orderCondition + QStringLiteral(";\n")
        + QStringLiteral("insert into E_预存水费 (用户编号,水表编号,预存金额) select f.用户编号,f.水表编号,"
                         "f.预收费用-f.开户费用-f.材料费用-f.其他费用")
        + order
        + QStringLiteral(" and not exists (select 1 from E_预存水费 p where p.用户编号=f.用户编号 and "
                         "p.水表编号=f.水表编号);\n");
}

} // namespace installation
