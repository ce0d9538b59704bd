#pragma once

// A plan of two master-meter groups and two water-use categories for the tests of the
// plan reports, with every figure worked out by hand.
//
// Categories 居民 (2.50 a unit) and 商业 (4.00). Plan 2017N03_2017N05 over
//   G1 (keeper 王工, master Z1, 供水总量 70):
//     M1 居民 抄表水量 10          抄表水费 25    容量 6 资源 1    本期金额 33 (1 owed)
//     M2 居民 抄表水量 20, 贴补 5  抄表水费 62.5  容量 4 资源 2.5  本期金额 69
//     M3 商业 抄表水量 14          抄表水费 56    容量 0 资源 1.4  本期金额 57.4
//   G2 (keeper 李工, master Z2, 供水总量 25):
//     M4 居民 抄表水量 8, 贴补 2   抄表水费 25    容量 3 资源 0.8  本期金额 28.8
//     M5 商业 抄表水量 12          抄表水费 48    容量 0 资源 1.2  本期金额 -3
// M5's negative bill stays out of every per-group sum but its category's volume.
// The volume summary gives
//   G1: 居民 35 / 87.5, 商业 14 / 56, 收费水量 49, 用户水费 143.5, 容量水费 10,
//       水资源费 4.9, 实收金额 159.4, 收费户数 3, 本期水损 (70-49)/70 = 30
//   G2: 居民 10 / 25, 商业 12 / 48, 收费水量 10, 用户水费 25, 容量水费 3,
//       水资源费 0.8, 实收金额 28.8, 收费户数 1, 本期水损 (25-10)/25 = 60
// and the loss-and-pay summary makes 实收金额 用户水费 + 水资源费 + 容量水费 + 排污水费
// instead: 158.4 for G1, 28.8 for G2.
// Quotas of the pay computation (D_总表信息):
//   G1: 固定水价 1.5, 水损定额 35, 奖惩水损 25, 水损奖 5, 水损罚 10, 户头定额 2,
//       容量定额 50, 水厂提留率 10
//   G2: 固定水价 2, 水损定额 0, 奖惩水损 70, 水损奖 1, 水损罚 1, 户头定额 1,
//       容量定额 20, 水厂提留率 0

#include "tests/support/planfixture.h"
#include "tests/support/testsupport.h"

#include <QString>

#include <optional>

namespace testsupport {

inline constexpr char16_t kReportPlan[] = u"2017N03_2017N05";

inline std::optional<billing::Plan> makeReportPlan(db::Connection &c)
{
    addCategories(c, {{QStringLiteral("居民"), QStringLiteral("2.5"), QStringLiteral("0"),
                       QStringLiteral("0.1")},
                      {QStringLiteral("商业"), QStringLiteral("4"), QStringLiteral("0"),
                       QStringLiteral("0.1")}});
    addMasters(c, {{QStringLiteral("G1"), QStringLiteral("Z1"), QStringLiteral("王工")},
                   {QStringLiteral("G2"), QStringLiteral("Z2"), QStringLiteral("李工")}});
    AccountRow m2(QStringLiteral("U2"), QStringLiteral("M2"), QStringLiteral("G1"),
                  QStringLiteral("居民"));
    m2.extra = QStringLiteral("5");
    AccountRow m4(QStringLiteral("U4"), QStringLiteral("M4"), QStringLiteral("G2"),
                  QStringLiteral("居民"));
    m4.extra = QStringLiteral("2");
    addAccounts(c, {{QStringLiteral("U1"), QStringLiteral("M1"), QStringLiteral("G1"),
                     QStringLiteral("居民")},
                    m2,
                    {QStringLiteral("U3"), QStringLiteral("M3"), QStringLiteral("G1"),
                     QStringLiteral("商业")},
                    m4,
                    {QStringLiteral("U5"), QStringLiteral("M5"), QStringLiteral("G2"),
                     QStringLiteral("商业")}});
    const QString name = QString::fromUtf16(kReportPlan);
    std::optional<billing::Plan> plan =
        makePlan(c, name, {QStringLiteral("G1"), QStringLiteral("G2")}, 3, 5);
    if (!plan)
        return plan;

    const QString bill = QStringLiteral("update %1 set 本期示数=%3,抄表水量=%3,抄表水费=%4,容量水费=%5,"
                                        "水资源费=%6,本期金额=%7 where 水表编号='%2'")
                             .arg(plan->billTable());
    exec(c, bill.arg(u"M1", u"10", u"25", u"6", u"1", u"33"));
    exec(c, bill.arg(u"M2", u"20", u"62.5", u"4", u"2.5", u"69"));
    exec(c, bill.arg(u"M3", u"14", u"56", u"0", u"1.4", u"57.4"));
    exec(c, bill.arg(u"M4", u"8", u"25", u"3", u"0.8", u"28.8"));
    exec(c, bill.arg(u"M5", u"12", u"48", u"0", u"1.2", u"-3"));
    const QString master = QStringLiteral("update %1 set 本期示数=%3,抄表水量=%3,供水总量=%3 "
                                          "where 总表别名='%2'")
                               .arg(plan->masterTable());
    exec(c, master.arg(u"Z1", u"70"));
    exec(c, master.arg(u"Z2", u"25"));
    const QString quotas = QStringLiteral("update D_总表信息 set 固定水价=%2,水损定额=%3,奖惩水损=%4,"
                                          "水损奖=%5,水损罚=%6,户头定额=%7,容量定额=%8,水厂提留率=%9 "
                                          "where 总表名称='%1'");
    exec(c, quotas.arg(u"G1", u"1.5", u"35", u"25", u"5", u"10", u"2", u"50", u"10"));
    exec(c, quotas.arg(u"G2", u"2", u"0", u"70", u"1", u"1", u"1", u"20", u"0"));
    return plan;
}

} // namespace testsupport
