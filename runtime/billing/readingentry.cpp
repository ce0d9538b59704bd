#include "runtime/billing/readingentry.h"

#include "runtime/U_subsoft.h"
#include "runtime/billing/meteradvance.h"
#include "runtime/billing/readingcharge.h"
#include "runtime/billing/registerlimit.h"
#include "runtime/guardedbatch.h"

namespace billing {

namespace {

const QString kLockSeparator = QStringLiteral("&");

// The lock list held in @wh_lock contains the group held in expression.
QString lockListHolds(const QString &group, const QString &list)
{
    return QStringLiteral("coalesce(locate(concat('&',%1,'&'),concat('&',%2)),0)>0")
        .arg(group, list);
}

// A reading holds the plan row for milliseconds; a settlement or submission of the
// plan holds it for its whole run. A reading waits one second at most, so that the
// clerk hears at once that the plan is busy instead of facing a frozen grid.
constexpr int kPlanLockWaitSeconds = 1;

// Refuses the batch unless the plan is still being read, keeping its row locked (a
// lock or a submission of the plan waits for the reading, or the reading for them).
QString planStillReading(const Plan &plan)
{
    const QString state = QStringLiteral("@wh_plan_state");
    return guard::resetVariable(state)
           + guard::lockIntoWaiting(state, QStringLiteral("max(计划状态)"),
                                    QStringLiteral("J_抄表计划 where 计划名称=")
                                        + quoted(plan.name()),
                                    kPlanLockWaitSeconds)
           + guard::refuseUnless(state + QStringLiteral(" = ")
                                     + quoted(QString::fromUtf16(kStateReading)),
                                 planClosedMessage());
}

// The volume of reading: a literal, or for a roll-over current + 最大示数 - previous
// with 最大示数 read into @wh_max and checked in the batch.
QString volume(const Reading &reading, QString &guards)
{
    if (!reading.rollOver)
        return QString::number(reading.current - reading.previous);
    guards += QStringLiteral("set @wh_max=%1;\n").arg(largestReading(quoted(reading.meter)))
              + guard::refuseUnless(QStringLiteral("@wh_max>0 and @wh_max>=%1")
                                        .arg(reading.previous - reading.current),
                                    noLargestReadingMessage());
    return QStringLiteral("%1+@wh_max-%2").arg(reading.current).arg(reading.previous);
}

} // namespace

bool isGroupLocked(const QString &list, const QString &group)
{
    QStringList entries = list.split(kLockSeparator);
    entries.removeLast(); // the text after the last "&" is no entry
    for (const QString &entry : entries) {
        if (entry.compare(group, Qt::CaseInsensitive) == 0)
            return true;
    }
    return false;
}

bool canLockGroup(const QString &group)
{
    return !group.isEmpty() && !group.contains(kLockSeparator);
}

QString groupLock(const Plan &plan, const QString &group)
{
    const QString name = quoted(plan.name());
    const QString stored = QStringLiteral("coalesce(trim(加锁总表),'')");
    return guard::lockInto(QStringLiteral("@wh_plan"), QStringLiteral("count(*)"),
                           QStringLiteral("J_抄表计划 where 计划名称=") + name)
           + guard::refuseUnless(QStringLiteral("@wh_plan>0"), planGoneMessage())
           + QStringLiteral("set @wh_already_locked=(select max(%1) from J_抄表计划 where "
                            "计划名称=%2);\n")
                 .arg(lockListHolds(quoted(group), stored), name)
           + QStringLiteral("update J_抄表计划 set 加锁总表=concat(%1,%2,'&') where 计划名称=%3 "
                            "and not %4;\n")
                 .arg(stored, quoted(group), name, lockListHolds(quoted(group), stored))
           + QStringLiteral("select 加锁总表,@wh_already_locked from J_抄表计划 where 计划名称=%1")
                 .arg(name);
}

QString customerColumns()
{
    return QStringLiteral("水表编号,用户编号,用户姓名,所属总表,本组序号,上期示数,本期示数,抄表水量,"
                          "贴补水量,最小需量,抄表水费,容量水费,水资源费");
}

QString masterColumns()
{
    return QStringLiteral("总表名称,总表别名,管理人员,抄表计划,水表编号,上期示数,本期示数,抄表水量,"
                          "贴补水量,供水总量");
}

QString customerReading(const Plan &plan, const Reading &reading)
{
    const QString meter = quoted(reading.key);
    const QString row = QStringLiteral(" where 水表编号=") + meter;
    // The plan row is locked by then: the lock list cannot change under the reading.
    QString guards =
        planStillReading(plan)
        + QStringLiteral("select coalesce(trim(加锁总表),''),(select 所属总表 from %1%2 limit 1) "
                         "into @wh_lock,@wh_group from J_抄表计划 where 计划名称=%3 limit 1;\n")
              .arg(plan.billTable(), row, quoted(plan.name()))
        + guard::refuseUnless(QStringLiteral("not ")
                                  + lockListHolds(QStringLiteral("@wh_group"),
                                                  QStringLiteral("@wh_lock")),
                              groupLockedMessage())
        // Bills are made with the plan row locked too, so none can appear meanwhile.
        + QStringLiteral("set @wh_billed=(select count(*) from %1%2 and 收费与否 is not null)"
                         "+(select count(*) from K_欠费用户 where 抄表计划=%3 and 水表编号=%4);\n")
              .arg(plan.billTable(), row, quoted(plan.name()), meter)
        + guard::refuseUnless(QStringLiteral("@wh_billed = 0"), alreadyBilledMessage())
        + refuseAboveRegister(meter, QString::number(reading.current));
    const QString read = volume(reading, guards);
    return guards
           + readingCharges(plan, QStringLiteral("a.水表编号=") + meter,
                            QStringLiteral("a.本期示数=%1,a.抄表水量=%2")
                                .arg(QString::number(reading.current), read),
                            read)
           + QStringLiteral("select %1 from %2%3").arg(customerColumns(), plan.billTable(), row);
}

QString masterReading(const Plan &plan, const Reading &reading)
{
    const QString row = QStringLiteral(" where 总表别名=") + quoted(reading.key);
    // The master meter's register is that of the meter its row names.
    QString guards = planStillReading(plan)
                     + QStringLiteral("set @wh_master_meter=(select max(水表编号) from %1%2);\n")
                           .arg(plan.masterTable(), row)
                     + refuseAboveRegister(QStringLiteral("@wh_master_meter"),
                                           QString::number(reading.current));
    const QString read = volume(reading, guards);
    return guards
           + QStringLiteral("update %1 set 本期示数=%2,抄表水量=%3%4;\n")
                 .arg(plan.masterTable(), QString::number(reading.current), read, row)
           + QStringLiteral("update %1 set 供水总量=抄表水量+贴补水量%2;\n")
                 .arg(plan.masterTable(), row)
           + QStringLiteral("select %1 from %2%3").arg(masterColumns(), plan.masterTable(), row);
}

QString planClosedMessage()
{
    return QStringLiteral("该抄表计划已经提交或者被删除,不能再录入水表示数!");
}

QString groupLockedMessage()
{
    return QStringLiteral("该总表已经提交出票,该总表不可做任何数据改动！");
}

QString alreadyBilledMessage()
{
    return QStringLiteral("该用户本期已经出账单,示数只能在[修改底数]中修改后重新出票！");
}

QString noLargestReadingMessage()
{
    return QStringLiteral("该水表没有登记最大示数或最大示数小于上期示数,不能按水表翻转计算水量!");
}

QString planGoneMessage()
{
    return QStringLiteral("数据库中已经没有该抄表计划,请重新选择计划!");
}

} // namespace billing
