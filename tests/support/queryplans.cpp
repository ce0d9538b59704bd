/*
 * Seeds the two categories, a master meter for each group and both reading plans, then overwrites
 * the plans' bill rows with fixed figures. The accounts have to be on the books before seedPlans()
 * runs, because setBills() only updates rows that makePlan() has already created. A plan that
 * could not be made comes back as an empty optional with its bills skipped, so the caller checks
 * both members.
 */
#include "tests/support/queryplans.h"

#include "tests/support/planfixture.h"
#include "tests/support/queryfixture.h"
#include "tests/support/testsupport.h"

namespace testsupport {

namespace {

struct Bill
{
    const char *meter;
    int volume;
    int invoiced;
    const char *paid;
    const char *issued; // 制据日期, nullptr for none
};

void setBills(db::Connection &connection, const billing::Plan &plan,
              std::initializer_list<Bill> bills)
{
    for (const Bill &bill : bills) {
        // %5 stands without quotes in the statement, so the value brings its own: '2017/05/20' for
        // a dated bill, the bare word null for one without. The three texts go in through one
        // arg() call, which replaces them together and never rescans an inserted text for
        // placeholders.
        exec(connection, QStringLiteral("update %1 set 抄表水量=%2,开票金额=%3,收费与否='%4',"
                                        "制据日期=%5 where 水表编号='%6'")
                             .arg(plan.billTable())
                             .arg(bill.volume)
                             .arg(bill.invoiced)
                             .arg(QString::fromUtf8(bill.paid),
                                  bill.issued ? u'\'' + QString::fromUtf8(bill.issued) + u'\''
                                              : QStringLiteral("null"),
                                  QString::fromUtf8(bill.meter)));
    }
}

} // namespace

QueryPlans seedPlans(db::Connection &connection)
{
    addCategories(connection, {{QStringLiteral("居民"), QStringLiteral("2.5"), QStringLiteral("0.8"),
                                QStringLiteral("0.2")},
                               {QStringLiteral("商业"), QStringLiteral("4"), QStringLiteral("1"),
                                QStringLiteral("0.3")}});
    addMasters(connection, {MasterRow(QStringLiteral("东区"), QStringLiteral("东1"),
                                      QStringLiteral("老陈")),
                            MasterRow(QStringLiteral("西区"), QStringLiteral("西1"),
                                      QStringLiteral("老李"))});
    const QStringList groups = {QStringLiteral("东区"), QStringLiteral("西区")};
    QueryPlans plans;
    plans.spring = makePlan(connection, QString::fromUtf8(kPlanSpring), groups, 3, 5);
    plans.summer = makePlan(connection, QString::fromUtf8(kPlanSummer), groups, 6, 8);
    // Each plan is tested by itself, so a failed spring plan still leaves the summer one filled
    // in.
    if (plans.spring) {
        setBills(connection, *plans.spring,
                 {{"M001", 100, 105, "未收", "2017/05/20"},
                  {"M002", 50, 40, "已收", "2017/05/20"},
                  {"M003A", 0, 0, "未收", "2017/05/20"}});
    }
    if (plans.summer) {
        setBills(connection, *plans.summer,
                 {{"M001", 150, 60, "未收", "2017/08/20"},
                  {"M002", 40, 30, "未收", "2017/08/20"},
                  {"M003A", 10, 12, "未收", nullptr}});
    }
    return plans;
}

} // namespace testsupport
