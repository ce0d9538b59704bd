// 预存查询 on the query tests' account with its balances and two reading plans.
#include "tests/support/queryfixture.h"
#include "tests/support/queryplans.h"
#include "tests/support/querytest.h"

#include "platform/text/gbk.h"

#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QProgressDialog>
#include <QPushButton>
#include <QTableView>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace testsupport;

namespace {

// C003 is the customer to watch: with two meters, two balances and two journal rows it shows how
// the joins by customer multiply rows. C001 and C002 have one balance each and no journal.
class DepositviewTest : public QueryModuleTest
{
protected:
    // The data must be in place before openModule, because the module reads the balances and the
    // plan names while it opens. Plans added later would not appear in its box.
    void SetUp() override
    {
        seedCustomers(m_database.checker());
        m_plans = seedPlans(m_database.checker());
        exec(m_database.checker(),
             QStringLiteral("insert into E_预存水费(用户编号,水表编号,预存金额) values"
                            "('C001','M001',25.5),('C002','M002',48),"
                            "('C003','M003A',10),('C003','M003B',5)"));
        exec(m_database.checker(),
             QStringLiteral("insert into E_预存流水(用户编号,水表编号,预存金额,预存日期,预存人员,预存标识)"
                            " values('C003','M003A',10,'2017-01-02','admin','YC0001'),"
                            "('C003','M003B',5,'2017-01-03','admin','YC0002')"));
        openModule(QStringLiteral("sjcx/depositview.so"), QStringLiteral("DepositviewFrm"));
    }

    // findText gives -1 for a name not in the box, the empty one included, and index -1 leaves
    // nothing chosen; the "no plan" case is made that way.
    void analyse(const QString &plan, const QString &percentage)
    {
        auto *box = control<QComboBox>("Cb_Readplan");
        box->setCurrentIndex(box->findText(plan));
        control("Et_Bfb")->setText(percentage);
        click("Bt_Fx");
    }

    // Kept so that a test can ask a plan for the names of its tables and drop them.
    QueryPlans m_plans;
};

// Six rows: one for C001, 2 x 2 for C003 and one for C002. C002 comes last because the list is
// ordered by 所属总表 and then 本组序号, not by customer number.
TEST_F(DepositviewTest, OpensWithEveryBalanceBesideEachReadingAccount)
{
    EXPECT_EQ(m_host.describe(), QStringLiteral("预存查询"));
    // C003 has two meters and two balance rows: each balance beside each account.
    EXPECT_EQ(column("SGrid_A", 1),
              (QStringList{QStringLiteral("C001"), QStringLiteral("C003"), QStringLiteral("C003"),
                           QStringLiteral("C003"), QStringLiteral("C003"),
                           QStringLiteral("C002")}));
    EXPECT_EQ(column("SGrid_A", 5).first(), QStringLiteral("25.5"));
    auto *plans = control<QComboBox>("Cb_Readplan");
    EXPECT_EQ(plans->count(), 2);
    // Two plans are loaded but none is chosen, so the user has to pick one.
    EXPECT_EQ(plans->currentIndex(), -1);
}

TEST_F(DepositviewTest, SearchNeedsAColumnAndListsAllForAnEmptyValue)
{
    auto *box = control<QComboBox>("CmbBox_AA");
    click("Bt_AA");
    EXPECT_EQ(m_dialogs.messageTexts(), QStringList{QStringLiteral("选择需要查询水表的条件！")});

    box->setCurrentIndex(box->findText(QStringLiteral("户主姓名")));
    // The blanks must be removed before matching; with them the name would not be found.
    control("Edit_AA")->setText(QStringLiteral(" 李 "));
    click("Bt_AA");
    EXPECT_EQ(column("SGrid_A", 1), QStringList{QStringLiteral("C002")});
    control("Edit_AA")->clear();
    click("Bt_AA");
    // The search by name narrowed the list to one row; an empty value brings back all six.
    EXPECT_EQ(column("SGrid_A", 1).size(), 6);
}

// A list the server is slow to give (here its table is held by another workstation)
// shows what is being queried, and the same list cannot be started again meanwhile.
TEST_F(DepositviewTest, ASlowListShowsProgressAndRefusesASecondStart)
{
    // A connection of its own: the write lock it holds makes the module's select wait until the
    // tables are unlocked.
    auto holder = connect(m_database.name());
    exec(*holder, QStringLiteral("LOCK TABLES E_预存水费 WRITE"));
    QString shown;
    // Set up before the search, as the callback has to run while that search is still waiting. It
    // notes the label, presses the button a second time and only then unlocks the table; without
    // the unlock the first query could not go on.
    whileProgressShows([&](QProgressDialog *dialog) {
        shown = dialog->labelText();
        control<QPushButton>("Bt_AA")->click();
        exec(*holder, QStringLiteral("UNLOCK TABLES"));
    });
    search(QStringLiteral("户主姓名"), QString());

    EXPECT_EQ(shown, QStringLiteral("查询“用户预存信息”……请稍候"));
    // Just one message: the second click is refused, neither queued nor run, while the first list
    // still arrives in full.
    EXPECT_EQ(m_dialogs.messageTexts(),
              QStringList{QStringLiteral("查询“用户预存信息”正在进行中，请等它完成后再试！")});
    EXPECT_EQ(column("SGrid_A", 1).size(), 6);
    // No progress window may stay on the screen once the list is there.
    for (QWidget *widget : QApplication::topLevelWidgets())
        EXPECT_FALSE(widget->objectName() == QStringLiteral("ProgressDlg") && widget->isVisible());
}

// Picks a customer with a journal and then one without, so the second pick must also clear the
// rows of the first.
TEST_F(DepositviewTest, APickedCustomerShowsItsPrepaymentJournal)
{
    // The list begins C001, C003, so row 2 is the first of the four rows of C003.
    clickRow("SGrid_A", 2); // C003
    EXPECT_EQ(column("SGrid_B", 8).size(), 4) << "two rows beside each of two accounts";
    EXPECT_EQ(cell(grid("SGrid_B"), 8, 0), QStringLiteral("备注"));
    EXPECT_TRUE(column("SGrid_B", 8).contains(QStringLiteral("YC0002")));
    // Checked after filling, since the module sets this width again behind each query.
    EXPECT_EQ(grid("SGrid_B")->columnWidth(8), 120);

    clickRow("SGrid_A", 1); // C001: no journal
    EXPECT_EQ(column("SGrid_B", 1), QStringList{});
}

TEST_F(DepositviewTest, ShortfallListsBalancesBelowTheShareOfTheInvoice)
{
    const QString spring = QString::fromUtf8(kPlanSpring);
    struct Case
    {
        const char *label;
        QString percentage;
        QStringList customers;
    };
    // spring invoices C001 105 (balance 25.5), C002 40 (balance 48), C003 0 (10 and 5).
    const Case cases[] = {
        {"the balance does not cover the amount", QStringLiteral("100"),
         {QStringLiteral("C001")}},
        {"a balance equal to the share is not listed", QStringLiteral("120"),
         {QStringLiteral("C001")}},
        {"a decimal percentage, just above", QStringLiteral(" 120.01 "),
         {QStringLiteral("C001"), QStringLiteral("C002")}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.label);
        m_dialogs.clear();
        analyse(spring, c.percentage);
        EXPECT_TRUE(m_dialogs.messages().isEmpty()) << m_dialogs.lastMessage().toStdString();
        EXPECT_EQ(column("SGrid_C", 1), c.customers);
    }
    // The grid still holds the last case; column 4 is 开票金额, the billed amount itself and not the
    // share of it.
    EXPECT_EQ(column("SGrid_C", 4), (QStringList{QStringLiteral("105"), QStringLiteral("40")}));
}

TEST_F(DepositviewTest, ShortfallRefusesWhatItCannotAnalyse)
{
    const QString spring = QString::fromUtf8(kPlanSpring);
    // A good analysis first, so that there is a row which the refusals below must leave standing.
    analyse(spring, QStringLiteral("100"));
    struct Case
    {
        const char *label;
        QString plan, percentage, message;
    };
    const Case cases[] = {
        {"no plan", QString(), QStringLiteral("100"),
         QStringLiteral("对不起，还没有选择需要分析的参照抄表计划！")},
        {"no percentage", spring, QStringLiteral("  "),
         QStringLiteral("对不起，还没有输入余额所占的比例！")},
        {"a percentage with letters", spring, QStringLiteral("12x"),
         QStringLiteral("预存分析百分比必须是数字！")},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.label);
        m_dialogs.clear();
        // The percentage of two blanks is trimmed to nothing and so counts as missing, not as a
        // wrong number.
        analyse(c.plan, c.percentage);
        EXPECT_EQ(m_dialogs.messageTexts(), QStringList{c.message});
        EXPECT_EQ(column("SGrid_C", 1), QStringList{QStringLiteral("C001")}) << "the list stays";
    }

    // Only the bill table is read: the plan's other tables gone changes nothing.
    exec(m_database.checker(), QStringLiteral("drop table ") + m_plans.spring->summaryTable());
    exec(m_database.checker(), QStringLiteral("drop table ") + m_plans.spring->masterTable());
    m_dialogs.clear();
    analyse(spring, QStringLiteral("100"));
    EXPECT_TRUE(m_dialogs.messages().isEmpty()) << m_dialogs.lastMessage().toStdString();
    EXPECT_EQ(column("SGrid_C", 1), QStringList{QStringLiteral("C001")});

    // The plan's name is still in the box, so only the check made before the query can turn it
    // down with this message instead of a server error.
    exec(m_database.checker(), QStringLiteral("drop table ") + m_plans.spring->billTable());
    m_dialogs.clear();
    analyse(spring, QStringLiteral("100"));
    EXPECT_EQ(m_dialogs.messageTexts(),
              QStringList{QStringLiteral("抄表计划[%1]不存在或它的计划表已被删除！").arg(spring)});
}

TEST_F(DepositviewTest, ExportsTheBalanceList)
{
    QTemporaryDir folder;
    // Queued before the click, because the export asks for the file name while it runs.
    m_dialogs.queueFileName(folder.filePath(QStringLiteral("余额")));
    click("Bt_C");
    // The name was given without an ending; the export adds .xls.txt to it.
    QFile file(folder.filePath(QStringLiteral("余额.xls.txt")));
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    // The file is GBK text with CRLF line ends. Bytes that cannot be decoded become an empty text,
    // which then fails the count of lines below.
    const QStringList lines = text::fromGbk(file.readAll()).value_or(QString())
                                  .split(QStringLiteral("\r\n"));
    // One line of headings, six balances and the empty piece that split leaves behind the last
    // line end: 1 + 6 + 1 = 8.
    ASSERT_EQ(lines.size(), 8);
    // Each field is followed by a comma, the last one too.
    EXPECT_EQ(lines[0], QStringLiteral("用户编号,户主姓名,所属总表,本组序号,预存金额,"));
    EXPECT_EQ(lines[1], QStringLiteral("C001,张三,东区,1,25.5,"));
}

} // namespace
