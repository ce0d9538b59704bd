// 水表回库 and 水表校验, the one screen built twice, through their real
// widgets: a removed meter goes to calibration and back to stock, and a move is
// made only from the state the list showed.
#include "tests/support/testsupport.h"

#include "runtime/meterstock.h"

#include "platform/ui/dialogs.h"

#include <QComboBox>
#include <QGroupBox>
#include <QLineEdit>
#include <QPushButton>
#include <QTableView>
#include <QTest>

#include <gtest/gtest.h>

using namespace testsupport;

namespace {

// Opens the return screen over meters in three different states, so a test can see both what the
// list takes in and what it leaves out.
class MeterreturnTest : public ModuleTest
{
protected:
    void SetUp() override
    {
        // Two removed meters, one sent to calibration by a closure, one in stock.
        exec(m_database.checker(),
             QStringLiteral("insert into E_水表信息 "
                            "(水表编号,水表状态,规格型号,初始示数,校验日期) values "
                            "('R1','待回','LXS-15',7,'2030/01/01'), "
                            "('R2','待回','LXS-15',7,'2030/01/01'), "
                            "('R3','待校','LXS-15',7,'2030/01/01'), "
                            "('R4','正品','LXS-15',7,'2030/01/01')"));
        // Opened after the insert, because the tests pick rows at once without asking the screen
        // to read its list again.
        openModule(QStringLiteral("sbgl/meterreturn.so"), QStringLiteral("MeterreturnFrm"));
    }

    // Reads the state from the table through the checker connection, so an expectation rests on
    // what was written and not on what the screen shows.
    QString state(const char *number)
    {
        return scalar(m_database.checker(),
                      QStringLiteral("select 水表状态 from E_水表信息 where 水表编号='%1'")
                          .arg(QString::fromUtf8(number)));
    }

    // Clicks button after picking row of the list on page, answering the
    // question.
    void moveRow(QWidget *page, int row, const char *button, int answer = ui::IdOk)
    {
        // Row 0 holds the headings, so row 1 is the first meter. The click goes to the viewport,
        // whose coordinates visualRect answers in.
        auto *grid = widget<QTableView>(page, QStringLiteral("SGrid_A"));
        QTest::mouseClick(grid->viewport(), Qt::LeftButton, {},
                          grid->visualRect(grid->model()->index(row, 1)).center());
        processEvents();
        // Earlier messages are dropped, so a later messageTexts() holds just what the button
        // raised. The answer has to be queued before click(), which runs the handler before it
        // returns.
        m_dialogs.clear();
        m_dialogs.queueMessageAnswer(answer);
        widget<QPushButton>(page, QString::fromUtf8(button))->click();
        processEvents();
    }

    // Takes column 1 below the heading row. An empty list still has one blank row, so the result
    // is then one empty string rather than an empty list, and tests check first().isEmpty() for
    // that.
    QStringList listed(QWidget *page)
    {
        auto *grid = widget<QTableView>(page, QStringLiteral("SGrid_A"));
        QStringList numbers;
        for (int row = 1; row < gridRowCount(grid); ++row)
            numbers << cell(grid, 1, row);
        return numbers;
    }
};

TEST_F(MeterreturnTest, BothScreensCarryTheirOwnTexts)
{
    // A second host keeps the calibration module open beside the return screen of m_host, so one
    // loop can compare both.
    ModuleHost calibHost;
    ASSERT_TRUE(calibHost.load(QStringLiteral("sbgl/metercalib.so")));
    QWidget *calib = calibHost.open(&m_database.connection(), QStringLiteral("admin"));
    ASSERT_NE(widget<QWidget>(calib, QStringLiteral("MetercalibFrm")), nullptr);
    struct Case
    {
        const char *label;
        ModuleHost *host;
        QWidget *page;
        QString caption, listCaption, keep, scrap;
        QStringList listed;
    };
    const Case cases[] = {
        {"return",
         &m_host,
         m_page,
         QStringLiteral("水表回库"),
         QStringLiteral("待回库水表信息"),
         QStringLiteral("回库待校"),
         QStringLiteral("回库作废"),
         {QStringLiteral("R1"), QStringLiteral("R2")}},
        {"calibration",
         &calibHost,
         calib,
         QStringLiteral("水表校验"),
         QStringLiteral("待校验水表信息"),
         QStringLiteral("校为正品"),
         QStringLiteral("校为作废"),
         {QStringLiteral("R3")}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.label);
        EXPECT_EQ(c.host->describe(), c.caption);
        EXPECT_EQ(widget<QTableView>(c.page, QStringLiteral("SGrid_A"))
                      ->parentWidget()
                      ->property("title")
                      .toString(),
                  c.listCaption);
        EXPECT_EQ(widget<QPushButton>(c.page, QStringLiteral("Bt_BB"))->text(), c.keep);
        EXPECT_EQ(widget<QPushButton>(c.page, QStringLiteral("Bt_CA"))->text(), c.scrap);
        EXPECT_EQ(listed(c.page), c.listed);
    }
}

TEST_F(MeterreturnTest, ReturnedMeterIsCalibratedBackIntoStock)
{
    // Row 1 is R1. Once it has moved, the list closes up and R2 takes row 1, which is why the
    // second move names the same row.
    moveRow(m_page, 1, "Bt_BB");
    EXPECT_EQ(m_dialogs.messageTexts(),
              QStringList{QStringLiteral("你确实要待校选中的待回库水表信息吗？")});
    EXPECT_EQ(state("R1"), QStringLiteral("待校"));
    EXPECT_EQ(listed(m_page), QStringList{QStringLiteral("R2")});
    EXPECT_TRUE(control("Edit_BB")->text().isEmpty());

    moveRow(m_page, 1, "Bt_CA");
    EXPECT_EQ(m_dialogs.messageTexts(),
              QStringList{QStringLiteral("你确实要作废选中的待回库水表信息吗？")});
    EXPECT_EQ(state("R2"), QStringLiteral("作废"));
    EXPECT_EQ(gridRowCount(control<QTableView>("SGrid_A")), 2) << "header and one blank row";

    ModuleHost calibHost;
    ASSERT_TRUE(calibHost.load(QStringLiteral("sbgl/metercalib.so")));
    QWidget *calib = calibHost.open(&m_database.connection(), QStringLiteral("admin"));
    // R1 has joined R3, which was waiting for calibration from the start, and comes before it, so
    // row 1 picks R1.
    ASSERT_EQ(listed(calib), (QStringList{QStringLiteral("R1"), QStringLiteral("R3")}));
    moveRow(calib, 1, "Bt_BB");
    EXPECT_EQ(m_dialogs.messageTexts(),
              QStringList{QStringLiteral("你确实要使选中的待回库水表成为正品吗？")});
    EXPECT_EQ(state("R1"), QStringLiteral("正品"));
    moveRow(calib, 1, "Bt_CA");
    EXPECT_EQ(state("R3"), QStringLiteral("作废"));
    EXPECT_TRUE(listed(calib).first().isEmpty());
    EXPECT_EQ(state("R4"), QStringLiteral("正品")) << "a meter in stock is never listed or moved";
}

TEST_F(MeterreturnTest, CancelWritesNothingAndEmptiesThePanel)
{
    // Row 2 is R2. A cancel has to leave its state alone and still clear the meter from the panel.
    moveRow(m_page, 2, "Bt_CA", ui::IdCancel);
    EXPECT_EQ(state("R2"), QStringLiteral("待回"));
    for (const char *name : {"Edit_BB", "Edit_BC", "Edit_BD", "Edit_BE"})
        EXPECT_TRUE(control(name)->text().isEmpty()) << name;
    EXPECT_TRUE(control<QComboBox>("CmbBox_BB")->currentText().isEmpty());
    EXPECT_EQ(control("DtEdit_BB")->text(), QStringLiteral("2030/01/01")) << "dates stay";

    // Nothing picked: the question, then no meter moves.
    m_dialogs.clear();
    // The panel is empty after the cancel, so this click has no meter to move. The question comes
    // up all the same and is the one message expected.
    click("Bt_BB");
    EXPECT_EQ(m_dialogs.messages().size(), 1);
    EXPECT_EQ(listed(m_page), (QStringList{QStringLiteral("R1"), QStringLiteral("R2")}));
}

TEST_F(MeterreturnTest, MovesOnlyFromTheListedState)
{
    // Listed as 待回; another workstation scraps R1 and sends R2 to calibration.
    clickRow("SGrid_A", 1);
    // The change is made after the row was picked, so the screen still holds R1 as 待回 while the
    // table already says otherwise.
    exec(m_database.checker(),
         QStringLiteral("update E_水表信息 set 水表状态='作废' where 水表编号='R1'"));
    // With R2 gone as well, no meter is left in 待回, so a list read afresh must come out blank.
    exec(m_database.checker(),
         QStringLiteral("update E_水表信息 set 水表状态='待校' where 水表编号='R2'"));
    m_dialogs.clear();
    click("Bt_BB");
    // The question comes first, and the message about the changed state follows once the user has
    // agreed.
    EXPECT_EQ(m_dialogs.messageTexts(),
              (QStringList{QStringLiteral("你确实要待校选中的待回库水表信息吗？"),
                           meterstock::stateChangedMessage()}));
    EXPECT_EQ(state("R1"), QStringLiteral("作废")) << "a scrapped meter never comes back";
    EXPECT_TRUE(listed(m_page).first().isEmpty()) << "the list shows what stands now";
}

} // namespace
