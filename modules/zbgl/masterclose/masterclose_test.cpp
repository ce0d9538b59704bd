// 总表销户 through its real widgets: a master meter leaves the register only
// when no reading account names its group, checked in the batch that closes it.
#include "tests/support/testsupport.h"

#include "runtime/meterstock.h"

#include <QLineEdit>
#include <QPushButton>
#include <QTableView>

#include <gtest/gtest.h>

using namespace testsupport;

namespace {

// Both texts must equal the ones U_masterclose.cpp shows, because the tests compare the whole list
// of dialog messages.
const QString kCustomersLeft = QStringLiteral("总表下还有用户，该总表不可销户！");
const QString kClosed = QStringLiteral("总表销户成功！");

// Works the form as a user does, by clicking a grid row and then the button, and reads the outcome
// straight from the tables through the checker connection. SetUp runs before each test, so a test
// may change or delete the rows below freely.
class MastercloseTest : public ModuleTest
{
protected:
    void SetUp() override
    {
        // 东区 has two master meters; 西区's register row has no meter number.
        exec(m_database.checker(),
             QStringLiteral("insert into D_总表信息 "
                            "(总表名称,总表别名,水表编号,管理人员,总表位置,总表性质) "
                            "values ('东区','DQ-1','Z1','张工','东路1号','一级总表'),"
                            "('东区','DQ-2','Z2','张工','东路2号','水井总表'),"
                            "('西区','XQ-1',null,'李工','西路','一级总表')"));
        // Orders exist for all three aliases, so a closure that deleted by group instead of by
        // alias would also lose DQ-2's order and be noticed.
        exec(m_database.checker(),
             QStringLiteral("insert into M_总表申请 (总表名称,总表别名,水表编号,传票状态) "
                            "values "
                            "('东区','DQ-1','Z1','已归档'),('东区','DQ-2','Z2','已归档'),"
                            "('西区','XQ-1',null,'已归档')"));
        exec(m_database.checker(),
             QStringLiteral("insert into E_水表信息 (水表编号,水表状态) values ('Z1','在用'),"
                            "('Z2','在用')"));
        // The one customer left in 东区 has closed its account.
        exec(m_database.checker(), QStringLiteral("insert into G_抄表信息 "
                                                  "(水表编号,用户编号,所属总表,抄表状态) values "
                                                  "('C1','1001','东区','销户')"));
        // The rows go in first because the form reads the register into its grid when it opens.
        openModule(QStringLiteral("zbgl/masterclose.so"), QStringLiteral("MastercloseFrm"));
    }

    QTableView *grid() { return control<QTableView>("SGrid_A"); }
    // Finds the grid row of a master meter by its alias in column 2. Row 0 holds the headings, so
    // the search starts at 1; an alias that is not listed gives -1.
    int rowOf(const QString &alias)
    {
        for (int row = 1; row < gridRowCount(grid()); ++row) {
            if (cell(grid(), 2, row) == alias)
                return row;
        }
        return -1;
    }
    // Picks the row, makes sure the pick reached the alias box, then presses the closing button.
    // Older dialogs are dropped before the press, so what is recorded afterwards belongs to this
    // closure. A failed ASSERT leaves only this helper, not the test that called it.
    void closeMaster(const QString &alias)
    {
        clickRow("SGrid_A", rowOf(alias));
        ASSERT_EQ(control("Edit_B")->text(), alias);
        m_dialogs.clear();
        click("Bt_BA");
    }
    QStringList registered()
    {
        return rows(m_database.checker(),
                    QStringLiteral("select 总表别名 from D_总表信息 order by 总表别名"));
    }
    QStringList orders()
    {
        return rows(m_database.checker(),
                    QStringLiteral("select 总表别名 from M_总表申请 order by 总表别名"));
    }
    // Each meter comes back as number and state joined by a bar, such as Z1|在用.
    QStringList meters()
    {
        return rows(m_database.checker(),
                    QStringLiteral("select 水表编号,水表状态 from E_水表信息 order by 水表编号"));
    }
};

TEST_F(MastercloseTest, RefusedWhileAnyAccountNamesTheGroup)
{
    EXPECT_EQ(m_host.describe(), QStringLiteral("总表销户"));
    // One heading row and the three register rows.
    ASSERT_EQ(gridRowCount(grid()), 4);
    EXPECT_EQ(cell(grid(), 6, 0), QStringLiteral("总表性质"));
    EXPECT_TRUE(control("Edit_A")->isReadOnly()) << "the group comes from the register";

    closeMaster(QStringLiteral("DQ-1"));
    // The account is in state 销户 and still blocks the closure: the batch counts the accounts that
    // name the group without looking at their state.
    EXPECT_EQ(m_dialogs.messageTexts(), QStringList{kCustomersLeft});
    EXPECT_EQ(registered().size(), 3);
    EXPECT_EQ(orders().size(), 3);
    EXPECT_EQ(meters(), (QStringList{QStringLiteral("Z1|在用"), QStringLiteral("Z2|在用")}));
    // The form empties both boxes after a refusal too, so the next attempt needs a new pick.
    EXPECT_TRUE(control("Edit_A")->text().isEmpty());
    EXPECT_TRUE(control("Edit_B")->text().isEmpty());

    m_dialogs.clear();
    // With the alias box empty the handler returns before it builds a batch, so there is no dialog
    // at all.
    click("Bt_BA");
    EXPECT_TRUE(m_dialogs.messages().isEmpty()) << "nothing picked does nothing";
}

TEST_F(MastercloseTest, ClosesOneMasterMeterAndSendsItsMeterToCalibration)
{
    // Moving the account frees 东区 for the first closure and makes 西区 the blocked group further
    // down.
    exec(m_database.checker(),
         QStringLiteral("update G_抄表信息 set 所属总表='西区' where 水表编号='C1'"));
    closeMaster(QStringLiteral("DQ-1"));
    EXPECT_EQ(m_dialogs.messageTexts(), QStringList{kClosed});
    EXPECT_EQ(registered(), (QStringList{QStringLiteral("DQ-2"), QStringLiteral("XQ-1")}))
        << "the group keeps its other master meter";
    EXPECT_EQ(orders(), (QStringList{QStringLiteral("DQ-2"), QStringLiteral("XQ-1")}));
    EXPECT_EQ(meters(), (QStringList{QStringLiteral("Z1|待校"), QStringLiteral("Z2|在用")}));
    // The batch ends by selecting the closed alias only, which finds nothing, so the grid is left
    // with its headings and one blank row.
    EXPECT_EQ(gridRowCount(grid()), 2);
    EXPECT_TRUE(cell(grid(), 2, 1).isEmpty());

    // Reopened, the list holds what is left; 西区 now has a customer.
    m_page = m_host.open(&m_database.connection(), QStringLiteral("admin"));
    // One heading row plus DQ-2 and XQ-1. The page had to be reopened because the closure left no
    // rows to pick from.
    ASSERT_EQ(gridRowCount(grid()), 3);
    closeMaster(QStringLiteral("XQ-1"));
    EXPECT_EQ(m_dialogs.messageTexts(), QStringList{kCustomersLeft});
    exec(m_database.checker(), QStringLiteral("delete from G_抄表信息"));
    // No reopening is needed here: a refusal does not refill the grid, so XQ-1 is still listed.
    closeMaster(QStringLiteral("XQ-1"));
    EXPECT_EQ(m_dialogs.messageTexts(), QStringList{kClosed}) << "a register row without a meter";
    EXPECT_EQ(registered(), QStringList{QStringLiteral("DQ-2")});
    // XQ-1 has no meter number, so its batch has no calibration step and both meters keep their
    // states.
    EXPECT_EQ(meters(), (QStringList{QStringLiteral("Z1|待校"), QStringLiteral("Z2|在用")}));
}

TEST_F(MastercloseTest, TheMetersRecordNeverBlocksTheClosure)
{
    exec(m_database.checker(), QStringLiteral("delete from G_抄表信息"));
    struct Case
    {
        const char *meterState; // nullptr: the meter is not on the books
        QString after;          // the meter's row after the closure
    };
    // The first six cases, the null state among them, end in 待校. 正品, 待装 and 作废 stay as they are,
    // and a meter without a row gets none. The register row must go in all ten.
    const Case cases[] = {
        {"领用", QStringLiteral("N|待校")}, {"暂停", QStringLiteral("N|待校")},
        {"正常", QStringLiteral("N|待校")}, {"待回", QStringLiteral("N|待校")},
        {"", QStringLiteral("N|待校")},     {"待校", QStringLiteral("N|待校")},
        {"正品", QStringLiteral("N|正品")}, {"待装", QStringLiteral("N|待装")},
        {"作废", QStringLiteral("N|作废")}, {nullptr, QString()},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.meterState ? c.meterState : "no meter row");
        // Only the meter row needs removing between cases; the closure of the case before has
        // already deleted NQ-1 from the register.
        exec(m_database.checker(), QStringLiteral("delete from E_水表信息 where 水表编号='N'"));
        exec(m_database.checker(),
             QStringLiteral("insert into D_总表信息 (总表名称,总表别名,水表编号) "
                            "values ('南区','NQ-1','N')"));
        // An empty state string is written as null, which differs from nullptr, where no meter row
        // is inserted.
        if (c.meterState)
            exec(m_database.checker(),
                 QStringLiteral("insert into E_水表信息 (水表编号,水表状态) values ('N',%1)")
                     .arg(*c.meterState ? QStringLiteral("'%1'").arg(QString::fromUtf8(c.meterState))
                                        : QStringLiteral("null")));
        // The grid is filled on opening, so the page is opened again to list the NQ-1 row just
        // inserted.
        m_page = m_host.open(&m_database.connection(), QStringLiteral("admin"));
        closeMaster(QStringLiteral("NQ-1"));
        EXPECT_EQ(m_dialogs.messageTexts(), QStringList{kClosed});
        EXPECT_FALSE(registered().contains(QStringLiteral("NQ-1")));
        // When the meter has no row the joined list is empty, which equals the null QString
        // expected for that case.
        EXPECT_EQ(rows(m_database.checker(), QStringLiteral("select 水表编号,coalesce(水表状态,'') "
                                                            "from E_水表信息 where 水表编号='N'"))
                      .join(u','),
                  c.after);
    }
}

TEST_F(MastercloseTest, RefusedWhenTheListIsNoLongerTrue)
{
    // With the seeded account gone, a refusal can only come from the change the case itself makes.
    exec(m_database.checker(), QStringLiteral("delete from G_抄表信息"));
    struct Case
    {
        const char *label;
        QString change; // made by another workstation after the list was read
        QString message;
    };
    // The order matters: the second case runs with C2 still in 东区, yet expects the message about
    // the changed register, because the batch checks the register row before it counts accounts.
    const Case cases[] = {
        {"a customer installed into the group meanwhile",
         QStringLiteral("insert into G_抄表信息 (水表编号,用户编号,所属总表) "
                        "values ('C2','1002','东区')"),
         kCustomersLeft},
        {"the master meter closed elsewhere",
         QStringLiteral("delete from D_总表信息 where 总表别名='DQ-2'"),
         QStringLiteral("该总表信息已经改变（可能已被其他工作站销户），请重新打开本页面！")},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.label);
        // The pick comes before the change, so the form acts on a list that is out of date by the
        // time the button is pressed.
        clickRow("SGrid_A", rowOf(QStringLiteral("DQ-2")));
        exec(m_database.checker(), c.change);
        // Taken after the change, so the comparison shows only what the refused closure did.
        const QStringList before = meters();
        m_dialogs.clear();
        click("Bt_BA");
        EXPECT_EQ(m_dialogs.messageTexts(), QStringList{c.message});
        EXPECT_EQ(meters(), before);
        EXPECT_EQ(orders().size(), 3);
    }
}

} // namespace
