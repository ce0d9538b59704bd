// 水费结算 through its real widgets: the bills of a plan's locked groups, their open
// bills, prepaid balances and receipts, and a second settlement that bills nobody twice.
#include "tests/support/planfixture.h"
#include "tests/support/testsupport.h"

#include "runtime/billing/billformula.h"
#include "runtime/billing/journal.h"
#include "runtime/billing/plantables.h"

#include "platform/ui/dialogs.h"

#include <QComboBox>
#include <QDate>
#include <QTableView>

#include <gtest/gtest.h>

using namespace testsupport;

namespace {

const QString kPlan = QStringLiteral("2017N03_2017N05");
const QString kTable = QStringLiteral("CB_2017N03_2017N05_A");

// One meter's bill row as the reading entry left it, and what settling it must give.
struct BillCase
{
    const char *meter;
    const char *mode;
    const char *base;      // 最小需量
    const char *charge;    // 抄表水费
    const char *arrears;   // 上期欠费
    const char *balance;   // E_预存水费, nullptr: none
    // expected: 本期金额|扣除预存|开票金额|预存余额|累积欠费|收费方式|收费与否, or "" for no bill
    const char *bill;
    const char *deposit;   // E_预存水费 afterwards, "" for no row
};

// Price 2.50, 容量水费 5.00, 水资源费 3.00 on every row.
const BillCase kCases[] = {
    {"M1", "(基数+用水量)*用水单价", "10", "75", "1.20", nullptr,
     "109.2|0|109|0|0.2|现金|未收", ""},
    {"M2", "基数*用水单价", "10", "75", "1.20", nullptr, "34.2|0|34|0|0.2|现金|未收", ""},
    {"M3", "用水量*用水单价", "0", "92.50", "0", nullptr, "100.5|0|101|0|-0.5|现金|未收", ""},
    {"M4", "(基数+用水量)*用水单价", "10", "75", "1.20", "150",
     "109.2|109|0|41|0.2|预存|已收", "41"},
    {"M5", "(基数+用水量)*用水单价", "10", "75", "1.20", "50", "109.2|50|59|0|0.2|现金|未收", ""},
    {"M6", "(基数+用水量)*用水单价", "10", "75", "1.20", "50.50",
     "109.2|50|59|0.5|0.2|现金|未收", "0.5"},
    // Another mode keeps the total as it stood.
    {"M7", "按月", "10", "75", "1.20", nullptr, "12.34|0|12|0|0.34|现金|未收", ""},
    // A debt stays a debt and is not deducted from.
    {"M8", "用水量*用水单价", "0", "75", "0", "-30", "83|0|83|-30|0|现金|未收", "-30"},
    // A credit larger than the bill: nothing to collect, no bill; the balance untouched.
    {"M9", "用水量*用水单价", "0", "75", "-200", "20", "", "20"},
};

class BillsettleTest : public ModuleTest
{
protected:
    void SetUp() override
    {
        db::Connection &c = m_database.checker();
        addCategories(c, {{u"居民"_qs, u"2.5"_qs, u"0"_qs, u"3"_qs}});
        addMasters(c, {{u"北区"_qs, u"B1"_qs, u"王工"_qs}, {u"南区"_qs, u"N1"_qs, u"李工"_qs}});
        for (const BillCase &row : kCases) {
            addAccounts(c, {{u"U"_qs + QString::fromUtf8(row.meter).mid(1),
                             QString::fromUtf8(row.meter), u"北区"_qs, u"居民"_qs}});
        }
        addAccounts(c, {{u"U20"_qs, u"M20"_qs, u"南区"_qs, u"居民"_qs}});
        ASSERT_TRUE(makePlan(c, kPlan, {u"北区"_qs, u"南区"_qs}, 3, 5));
        for (const BillCase &row : kCases) {
            exec(c, u"update %1 set 收费模式='%2',最小需量=%3,水费单价=2.50,抄表水费=%4,"
                    "容量水费=5,水资源费=3,上期欠费=%5,本期金额=12.34,用户姓名='户%6' "
                    "where 水表编号='%6'"_qs
                        .arg(kTable, QString::fromUtf8(row.mode), QString::fromUtf8(row.base),
                             QString::fromUtf8(row.charge), QString::fromUtf8(row.arrears),
                             QString::fromUtf8(row.meter)));
            if (row.balance) {
                exec(c, u"insert into E_预存水费 (用户编号,水表编号,预存金额) values "
                        "('U%1','M%1',%2)"_qs.arg(QString::fromUtf8(row.meter).mid(1),
                                                 QString::fromUtf8(row.balance)));
            }
        }
        exec(c, u"update %1 set 收费模式='用水量*用水单价',抄表水费=10 where 水表编号='M20'"_qs
                    .arg(kTable));
        lockGroups(u"北区&"_qs);
        openModule(QStringLiteral("cwgl/billsettle.so"), QStringLiteral("BillsettleFrm"));
    }

    void lockGroups(const QString &list)
    {
        exec(m_database.checker(),
             u"update J_抄表计划 set 加锁总表='%1' where 计划名称='%2'"_qs.arg(list, kPlan));
    }
    void settle(const QString &plan = kPlan)
    {
        control<QComboBox>("CmbBox_A")->setCurrentText(plan);
        click("Bt_A");
    }
    QString bill(const QString &meter)
    {
        return rows(m_database.checker(),
                    u"select 本期金额,扣除预存,开票金额,预存余额,累积欠费,收费方式,收费与否 "
                    "from %1 where 水表编号='%2'"_qs.arg(kTable, meter))
            .value(0);
    }
    QStringList openBills()
    {
        return rows(m_database.checker(),
                    u"select 水表编号,收费与否,本期金额,开票金额,收滞金额,扣除预存,票据状态,"
                    "收费人员,用户姓名,抄表计划 from K_欠费用户 order by 水表编号"_qs);
    }
    QString journal() { return u"SF_"_qs + QString::number(QDate::currentDate().year()); }
    QStringList snapshot()
    {
        db::Connection &c = m_database.checker();
        return openBills() + rows(c, u"select * from E_预存水费 order by 水表编号"_qs)
               + rows(c, u"select * from %1 order by 备注"_qs.arg(journal()))
               + rows(c, u"select * from %1 order by 水表编号"_qs.arg(kTable));
    }
    // The bills, balances and receipts of kCases after settling the locked 北区.
    void expectSettledByTheFormula()
    {
        db::Connection &c = m_database.checker();
        for (const BillCase &row : kCases) {
            const QString meter = QString::fromUtf8(row.meter);
            SCOPED_TRACE(meter.toStdString());
            const QString expected = QString::fromUtf8(row.bill);
            const QString open = rows(c, u"select 收费与否,开票金额,收滞金额 from "
                                         "K_欠费用户 where 水表编号='%1' and 抄表计划='%2'"_qs
                                             .arg(meter, kPlan))
                                     .value(0);
            if (expected.isEmpty()) {
                EXPECT_TRUE(open.isEmpty());
            } else {
                EXPECT_EQ(bill(meter), expected);
                const QStringList parts = expected.split(u'|');
                EXPECT_EQ(open, parts[6] + u'|' + parts[2] + u'|' + parts[0]);
            }
            const QString deposit = QString::fromUtf8(row.deposit);
            EXPECT_EQ(rows(c, u"select 预存金额 from E_预存水费 where 水表编号='%1'"_qs.arg(meter)),
                      deposit.isEmpty() ? QStringList{} : QStringList{deposit});
        }
        // The prepaid parts as receipts of whole yuan; the unlocked group is not billed.
        EXPECT_EQ(rows(c, u"select 备注,类型,收款金额,收费类型,收款交接,收费方式,结算方式 from %1 "
                          "order by 备注"_qs.arg(journal())),
                  (QStringList{u"M4|已收|109|%1|未入账|预存|预存"_qs.arg(kPlan),
                               u"M5|已收|50|%1|未入账|预存|预存"_qs.arg(kPlan),
                               u"M6|已收|50|%1|未入账|预存|预存"_qs.arg(kPlan)}));
        EXPECT_EQ(scalar(c, u"select count(*) from K_欠费用户 where 水表编号='M20'"_qs), u"0"_qs);
        EXPECT_EQ(rows(c, u"select 票据状态,收费人员,收费方式 from K_欠费用户 where 水表编号='M4'"_qs),
                  QStringList{u"待打印|预收|预存"_qs});
        // The open bill repeats the bill row (the counter prints from it).
        EXPECT_EQ(scalar(c, u"select count(*) from K_欠费用户 k join %1 a on a.水表编号=k.水表编号 "
                            "and a.用户编号=k.用户编号 and a.用户姓名=k.用户姓名 and "
                            "a.所属总表=k.所属总表 and a.始抄月份=k.始抄月份 and "
                            "a.本期金额=k.本期金额 and a.时间跨度=k.时间跨度"_qs.arg(kTable)),
                  u"8"_qs);
    }
};

TEST_F(BillsettleTest, SettlesTheLockedGroupsByTheFormula)
{
    EXPECT_EQ(m_host.describe(), u"水费结算"_qs);
    m_dialogs.queueMessageAnswer(ui::IdYes);
    settle();
    EXPECT_EQ(m_dialogs.messageTexts().value(0), u"确实要结算抄表计划[%1]的9户水费吗？"_qs.arg(kPlan));
    expectSettledByTheFormula();
    // The summary: one row per group, then the total.
    auto *grid = control<QTableView>("SGrid_A");
    ASSERT_EQ(gridRowCount(grid), 3);
    EXPECT_EQ(cell(grid, 1, 1), u"北区"_qs);
    EXPECT_EQ(cell(grid, 2, 1), u"8"_qs);
    EXPECT_EQ(cell(grid, 1, 2), u"合计"_qs);
    EXPECT_EQ(m_dialogs.lastMessage(), u"抄表计划[%1]水费结算成功！"_qs.arg(kPlan));
    EXPECT_FALSE(m_dialogs.messages().last().progressShown)
        << "the success stands alone, not over the settlement's \"请稍候\"";
}

// A city's plan is settled in parts of groups: each part must bill its own rows as the
// whole does, the part of the unlocked group none.
TEST_F(BillsettleTest, SettlingInPartsOfGroupsBillsAsTheWhole)
{
    const billing::Runner run{u"admin"_qs};
    db::Query query(&m_database.connection());
    const auto plan = billing::findPlan(run, query, kPlan);
    ASSERT_TRUE(plan);
    run.parts(query,
              billing::planSettlementParts(*plan, billing::ensureJournal(query),
                                           QDate::currentDate().toString(u"yyyy/MM/dd"_qs),
                                           {{u"南区"_qs}, {u"北区"_qs}}),
              true);
    expectSettledByTheFormula();
}

TEST_F(BillsettleTest, SettlingAgainBillsNobodyTwice)
{
    settle();
    // A bill collected at the counter is gone from the open bills; its row is paid.
    exec(m_database.checker(), u"delete from K_欠费用户 where 水表编号='M1'"_qs);
    exec(m_database.checker(),
         u"update %1 set 收费与否='已收',收费方式='坐收' where 水表编号='M1'"_qs.arg(kTable));
    const QStringList before = snapshot();
    m_dialogs.clear();
    settle();
    EXPECT_EQ(m_dialogs.lastMessage(),
              u"抄表计划[%1]没有要结算的水费：总表还没有提交出票，或者已经全部结算！"_qs.arg(kPlan));
    EXPECT_EQ(snapshot(), before);

    // A group locked later is settled alone.
    lockGroups(u"北区&南区&"_qs);
    m_dialogs.clear();
    settle();
    EXPECT_EQ(m_dialogs.messageTexts().value(0), u"确实要结算抄表计划[%1]的1户水费吗？"_qs.arg(kPlan));
    EXPECT_EQ(rows(m_database.checker(),
                   u"select 收费与否,开票金额 from K_欠费用户 where 水表编号='M20'"_qs),
              QStringList{u"未收|10"_qs});
}

// A city's settlement lists more rows than a session's memory tables hold by default;
// the smallest limit the server allows stands for it here.
TEST_F(BillsettleTest, SettlesMoreRowsThanASessionMemoryTableHolds)
{
    db::Connection &c = m_database.checker();
    exec(c, u"insert into %1(用户编号,水表编号,所属总表,用水性质,收费模式,抄表水费,本期示数,抄表计划) "
            "select concat('V',seq),concat('W',seq),'南区','居民','用水量*用水单价',10,5,'%2' "
            "from seq_1_to_600"_qs.arg(kTable, kPlan));
    lockGroups(u"北区&南区&"_qs);
    exec(m_database.connection(), u"set session max_heap_table_size=16384"_qs);
    m_dialogs.queueMessageAnswer(ui::IdYes);
    settle();
    EXPECT_EQ(m_dialogs.lastMessage(), u"抄表计划[%1]水费结算成功！"_qs.arg(kPlan));
    EXPECT_EQ(scalar(c, u"select count(*) from K_欠费用户 where 水表编号 like 'W%'"_qs), u"600"_qs);
}

TEST_F(BillsettleTest, RefusesWithoutPlanOrOnceSubmittedAndNoAnswerWritesNothing)
{
    click("Bt_A");
    EXPECT_EQ(m_dialogs.lastMessage(), u"请选择你要结算水费的抄表计划！"_qs);

    const QStringList before = snapshot();
    m_dialogs.queueMessageAnswer(ui::IdNo);
    settle();
    EXPECT_EQ(snapshot(), before);

    exec(m_database.checker(),
         u"update J_抄表计划 set 计划状态='完成' where 计划名称='%1'"_qs.arg(kPlan));
    settle();
    EXPECT_EQ(m_dialogs.lastMessage(),
              u"该抄表计划已经提交或者被删除,不能再出账单,请刷新后重试！"_qs);
    EXPECT_EQ(snapshot(), before);
}

} // namespace
