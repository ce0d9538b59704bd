// 缴费明细 on the query tests' account with two reading plans.
#include "tests/support/planfixture.h"
#include "tests/support/queryfixture.h"
#include "tests/support/queryplans.h"
#include "tests/support/querytest.h"

#include "runtime/billing/plantables.h"

#include "platform/text/gbk.h"

#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTableView>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

using namespace testsupport;

namespace {

// Opens the module on two seeded plans. Column numbers of SGrid_B follow the module's select list:
// 2 is 用户编号, 21 is 开票金额, 31 is 抄表计划.
class PaymentviewTest : public QueryModuleTest
{
protected:
    void SetUp() override
    {
        seedCustomers(m_database.checker());
        m_plans = seedPlans(m_database.checker());
        // C002 has no row here and so covers the missing balance. C003's row names M003B, yet the
        // balance is looked up by customer and must show for either meter.
        exec(m_database.checker(),
             QStringLiteral("insert into E_预存水费(用户编号,水表编号,预存金额) values"
                            "('C001','M001',25.5),('C003','M003B',5)"));
        openModule(QStringLiteral("sjcx/paymentview.so"), QStringLiteral("PaymentviewFrm"));
    }

    QString balance() { return control<QLabel>("L_YC")->text(); }

    QueryPlans m_plans;
};

TEST_F(PaymentviewTest, SearchNeedsAColumnAndAValue)
{
    EXPECT_EQ(m_host.describe(), QStringLiteral("缴费明细"));
    struct Case
    {
        QString column, value, message;
    };
    // The first case has a value but no column, the second a column but only a blank, which
    // trimming turns into an empty value.
    const Case cases[] = {
        {QString(), QStringLiteral("C001"), QStringLiteral("选择需要查询水表的条件！")},
        {QStringLiteral("用户编号"), QStringLiteral(" "), QStringLiteral("输入你需要查询的条件！")},
    };
    for (const Case &c : cases) {
        m_dialogs.clear();
        search(c.column, c.value);
        EXPECT_EQ(m_dialogs.messageTexts(), QStringList{c.message});
    }
    // A part of the name is enough; the customer it matches has two meters.
    search(QStringLiteral("户主姓名"), QStringLiteral("五"));
    // The list is in customer order only; one customer's meters come in any order.
    QStringList meters = column("SGrid_A", 4);
    meters.sort();
    EXPECT_EQ(meters, (QStringList{QStringLiteral("M003A"), QStringLiteral("M003B")}))
        << "one row per meter";
}

TEST_F(PaymentviewTest, APickedCustomerGetsItsBillsOfEveryPlanAndItsBalance)
{
    // The list is ordered by customer number with one row per meter: C001 in row 1, C002 in row 2,
    // C003 in rows 3 and 4.
    search(QStringLiteral("用户编号"), QStringLiteral("C00"));
    clickRow("SGrid_A", 1); // C001
    EXPECT_EQ(column("SGrid_B", 31),
              (QStringList{QString::fromUtf8(kPlanSpring), QString::fromUtf8(kPlanSummer)}))
        << "ordered by 制据日期";
    EXPECT_EQ(column("SGrid_B", 21), (QStringList{QStringLiteral("105"), QStringLiteral("60")}));
    EXPECT_EQ(cell(grid("SGrid_B"), 1, 0), QStringLiteral("水表编号"));
    EXPECT_EQ(balance(), QStringLiteral("当前预存账户余额为：25.5元"));

    clickRow("SGrid_A", 2); // C002: no balance row
    EXPECT_EQ(column("SGrid_B", 2), QStringList(2, QStringLiteral("C002")));
    EXPECT_EQ(balance(), QStringLiteral("当前预存账户余额为：元"));

    clickRow("SGrid_A", 4); // C003's second meter: the same details as the first
    // The bills are read by customer, so the rows of both plans appear whichever of the two meters
    // was clicked.
    EXPECT_EQ(column("SGrid_B", 1), QStringList(2, QStringLiteral("M003A")));
    EXPECT_EQ(balance(), QStringLiteral("当前预存账户余额为：5元"));
    EXPECT_TRUE(m_dialogs.messages().isEmpty()) << m_dialogs.lastMessage().toStdString();
}

TEST_F(PaymentviewTest, PlansAreReadAtEachPickAndAPlanWithoutTablesIsPassedOver)
{
    search(QStringLiteral("用户编号"), QStringLiteral("C001"));
    // Made after openModule, so a plan list read only at opening would miss it.
    const std::optional<billing::Plan> autumn =
        makePlan(m_database.checker(), QStringLiteral("2017N09_2017N11"),
                 {QStringLiteral("东区")}, 9, 11);
    ASSERT_TRUE(autumn);
    clickRow("SGrid_A", 1);
    EXPECT_EQ(column("SGrid_B", 31).size(), 3) << "the plan made after opening is searched";

    // Only the bill table is read: a plan whose other two tables are gone still shows.
    exec(m_database.checker(), QStringLiteral("drop table ") + autumn->summaryTable());
    exec(m_database.checker(), QStringLiteral("drop table ") + autumn->masterTable());
    clickRow("SGrid_A", 1);
    EXPECT_EQ(column("SGrid_B", 31).size(), 3);

    // Three plans less summer leaves two, and the lost table must not bring up an error message.
    exec(m_database.checker(), QStringLiteral("drop table ") + m_plans.summer->billTable());
    clickRow("SGrid_A", 1);
    EXPECT_TRUE(m_dialogs.messages().isEmpty()) << m_dialogs.lastMessage().toStdString();
    EXPECT_EQ(column("SGrid_B", 31),
              (QStringList{QStringLiteral("2017N09_2017N11"), QString::fromUtf8(kPlanSpring)}))
        << "a bill not yet issued (no 制据日期) comes first";
}

TEST_F(PaymentviewTest, TwoWorkstationsEachSeeTheirOwnResult)
{
    // A second workstation on its own connection, with the module open in its own tab.
    std::unique_ptr<db::MariaDbConnection> other = connect(m_database.name());
    ModuleHost otherHost;
    ASSERT_TRUE(otherHost.load(QStringLiteral("sjcx/paymentview.so")));
    QWidget *otherPage = otherHost.open(other.get(), QStringLiteral("admin"));

    search(QStringLiteral("用户编号"), QStringLiteral("C001"));
    clickRow("SGrid_A", 1);
    auto *otherBox = widget<QComboBox>(otherPage, QStringLiteral("CmbBox_AA"));
    // Index 0 is 用户编号, the first search column.
    otherBox->setCurrentIndex(0);
    widget<QLineEdit>(otherPage, QStringLiteral("Edit_AA"))->setText(QStringLiteral("C002"));
    widget<QPushButton>(otherPage, QStringLiteral("Bt_AA"))->click();
    auto *otherList = widget<QTableView>(otherPage, QStringLiteral("SGrid_A"));
    // Model row 1 is the first data row, as row 0 holds the headings.
    QTest::mouseClick(otherList->viewport(), Qt::LeftButton, {},
                      otherList->visualRect(otherList->model()->index(1, 1)).center());
    processEvents();

    // The same statement goes over three connections and must give three answers: C001, C002 and
    // no row.
    const QString sql = QStringLiteral("select distinct 用户编号 from N_缴费查询");
    EXPECT_EQ(rows(m_database.connection(), sql), QStringList{QStringLiteral("C001")});
    EXPECT_EQ(rows(*other, sql), QStringList{QStringLiteral("C002")});
    EXPECT_EQ(rows(m_database.checker(), sql), QStringList{}) << "the shared table is not used";
    // The first page still shows its own customer after the other workstation's pick.
    EXPECT_EQ(column("SGrid_B", 2), QStringList(2, QStringLiteral("C001")));
}

TEST_F(PaymentviewTest, ExportAddsXlsToANameWithoutExtension)
{
    QTemporaryDir folder;
    search(QStringLiteral("用户编号"), QStringLiteral("C001"));
    clickRow("SGrid_A", 1);
    // Two answers for two exports: 明细 gains .xls, 明细.csv keeps its own ending, and both files are
    // written with .txt added.
    m_dialogs.queueFileName(folder.filePath(QStringLiteral("明细")));
    m_dialogs.queueFileName(folder.filePath(QStringLiteral("明细.csv")));
    click("Bt_C");
    click("Bt_C");
    // entryList sorts by name, so the csv file comes first although it was written second.
    EXPECT_EQ(QDir(folder.path()).entryList(QDir::Files),
              (QStringList{QStringLiteral("明细.csv.txt"), QStringLiteral("明细.xls.txt")}));
    QFile file(folder.filePath(QStringLiteral("明细.xls.txt")));
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    // If the bytes cannot be decoded as GBK, the text becomes empty, splits into a single piece
    // and fails the count below.
    const QStringList lines = text::fromGbk(file.readAll()).value_or(QString())
                                  .split(QStringLiteral("\r\n"));
    ASSERT_EQ(lines.size(), 4);
    EXPECT_TRUE(lines[1].startsWith(QStringLiteral("M001,C001,张三,东区,")));
    // 31 commas for 31 columns: one follows the last value too.
    EXPECT_EQ(lines[1].count(u','), 31);
}

} // namespace
