// What many screens share, checked on each of them: the search rows that look a customer
// or a meter up by a column the operator picks (the column box is pick-only and offers
// exactly its fixed columns; a text that is not one of them, forced into the box as if
// it had been typed, is refused on screen and never stands in a statement as a column
// name), and the export buttons (the save dialog offers the comma-separated text file
// that is written, not a spreadsheet).

#include "tests/support/testsupport.h"

#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QPushButton>
#include <QTabWidget>

using namespace testsupport;

namespace {

// Ends in a real column name, so if it were pasted in front of a comparison the statement would
// still parse, and its 1=1 would match every row. The same 1=1 is what the test searches the
// operation log for afterwards.
const QString kInjected = QStringLiteral("用户编号 or 1=1 or 用户编号");

// The tables below fill this by position, so the member order matters. The last two members have
// defaults and can be left out, but a row that sets the typed value must name a plan box as well.
struct SearchScreen
{
    const char *library;
    const char *form;
    const char *page;   // shown first (nullptr: the page at opening)
    const char *box;
    const char *value;
    const char *button;
    QStringList columns; // the box's items, in order
    QString refusal;     // what a text outside the list is told
    const char *planBox = nullptr; // a plan that must be picked before the column counts
    QString typed = QStringLiteral("1"); // the value searched for
};

// Shared by several rows of the table. The comparison with the box is by list equality, so a
// changed order fails just as a missing item does.
const QStringList kCustomerColumns = {QStringLiteral("用户编号"), QStringLiteral("户主姓名"),
                                      QStringLiteral("联系人"), QStringLiteral("联系电话"),
                                      QStringLiteral("家庭住址")};
const QStringList kMeterColumns = {QStringLiteral("水表编号"), QStringLiteral("规格型号"),
                                   QStringLiteral("最大示数"), QStringLiteral("入库人员"),
                                   QStringLiteral("水表状态"), QStringLiteral("生产厂家")};
const QString kPickCustomerColumn = QStringLiteral("请选择你需要查询的条件！");
// Not limited to meter screens: the rows for countercash, paymentview and depositview expect this
// wording too, although they search by customer columns. The text is compared exactly.
const QString kPickMeterColumn = QStringLiteral("选择需要查询水表的条件！");

// Each test gets its own folder, responder and database, but the loop inside a test shares them
// over all its rows. Messages and log entries of one screen are therefore still there when the
// next is tried, unless they are cleared.
class ScreensTest : public ::testing::Test
{
protected:
    ProgramFolder m_folder;
    DialogResponder m_dialogs;
    TestDatabase m_database;
};

TEST_F(ScreensTest, AColumnComesOnlyFromTheBoxsFixedList)
{
    // meterintake has two rows because two of its pages carry a search row of their own. The empty
    // third item of paymentview is part of its expected list and must stay for the comparison to
    // hold.
    const SearchScreen screens[] = {
        {"cwgl/baseedit.so", "BaseeditFrm", nullptr, "CmbBox_B", "Edit_A", "Bt_C",
         {QStringLiteral("<所有用户>"), QStringLiteral("用户编号"), QStringLiteral("用户姓名"),
          QStringLiteral("本组序号")},
         QStringLiteral("请先选择需要修改底数用户的查询条件！"), "CmbBox_C"},
        {"dtsf/prepayfull.so", "PrepayfullFrm", nullptr, "CmbBox_B", "Edit_A", "Bt_C",
         {QStringLiteral("<所有用户>"), QStringLiteral("所属总表"), QStringLiteral("用户编号"),
          QStringLiteral("本组序号")},
         QStringLiteral("请先选择查询条件！"), "CmbBox_C", QStringLiteral("1/")},
        {"dtsf/countercash.so", "CountercashFrm", "Sheet_C", "CmbBox_CA", "Edit_CA", "Bt_CA",
         {QStringLiteral("户主姓名"), QStringLiteral("供电户号"), QStringLiteral("本组序号")},
         kPickMeterColumn},
        {"ywgl/faultdesk.so", "GzglFrm", nullptr, "CmbBox_AA", "Edit_AA", "Bt_AA",
         kCustomerColumns, kPickCustomerColumn},
        {"ywgl/suspendmgr.so", "SuspendmgrFrm", nullptr, "CmbBox_AA", "Edit_AA", "Bt_AA",
         kCustomerColumns, kPickCustomerColumn},
        {"ywgl/closuremgr.so", "ClosuremgrFrm", nullptr, "CmbBox_AA", "Edit_AA", "Bt_AA",
         kCustomerColumns, kPickCustomerColumn},
        {"ywgl/resumesvc.so", "ResumesvcFrm", nullptr, "CmbBox_AA", "Edit_AA", "Bt_AA",
         kCustomerColumns, kPickCustomerColumn},
        {"ywgl/sewagemgr.so", "SewagemgrFrm", nullptr, "CmbBox_AA", "Edit_AA", "Bt_AA",
         kCustomerColumns, kPickCustomerColumn},
        {"ywgl/ownertransfer.so", "OwnertransferFrm", nullptr, "CmbBox_A", "Edit_A", "Bt_A",
         {QStringLiteral("用户编号"), QStringLiteral("户主姓名")},
         QStringLiteral("选择好查询条件后输入对应的查询值后在查询！")},
        {"sbgl/meterintake.so", "MeterintakeFrm", "Sheet_B", "CmbBox_BA", "Edit_BA", "Bt_BA",
         kMeterColumns, kPickMeterColumn},
        {"sbgl/meterintake.so", "MeterintakeFrm", "Sheet_C", "CmbBox_CA", "Edit_CA", "Bt_CC",
         kMeterColumns, kPickMeterColumn},
        {"sjcx/arrearsview.so", "ArrearsviewFrm", nullptr, "CmbBox_AA", "Edit_AA", "Bt_AA",
         {QStringLiteral("<所有用户>"), QStringLiteral("用户编号"), QStringLiteral("用户姓名")},
         QStringLiteral("请先选择查询条件！")},
        {"sjcx/paymentview.so", "PaymentviewFrm", nullptr, "CmbBox_AA", "Edit_AA", "Bt_AA",
         {QStringLiteral("用户编号"), QStringLiteral("户主姓名"), QString()}, kPickMeterColumn},
        {"sjcx/depositview.so", "DepositviewFrm", nullptr, "CmbBox_AA", "Edit_AA", "Bt_AA",
         {QStringLiteral("用户编号"), QStringLiteral("户主姓名")}, kPickMeterColumn},
        {"sjcx/custfileview.so", "CustfileviewFrm", nullptr, "CmbBox_AA", "Edit_AA", "Bt_AA",
         {QStringLiteral("用户编号"), QStringLiteral("户主姓名"), QStringLiteral("联系人"),
          QStringLiteral("联系电话"), QStringLiteral("家庭住址"), QStringLiteral("本组序号"),
          QStringLiteral("安装日期")},
         QStringLiteral("请先选择查询条件！")},
        {"sjcx/meterview.so", "MeterviewFrm", nullptr, "CmbBox_AA", "Edit_AA", "Bt_AA",
         {QStringLiteral("水表编号"), QStringLiteral("规格型号"), QStringLiteral("初始示数"),
          QStringLiteral("最大示数"), QStringLiteral("入库人员"), QStringLiteral("初始日期"),
          QStringLiteral("校验日期"), QStringLiteral("水表状态"), QStringLiteral("生产厂家")},
         QStringLiteral("请先选择查询条件！")},
    };
    for (const SearchScreen &screen : screens) {
        SCOPED_TRACE(std::string(screen.library) + " " + screen.box);
        ModuleHost host;
        // A failed ASSERT leaves the whole test, so the screens after this one go unchecked; the
        // EXPECT lines below let the loop carry on. The trace above names the library and box in
        // either case.
        ASSERT_TRUE(host.load(QString::fromLatin1(screen.library)));
        QWidget *page = host.open(&m_database.connection(), QStringLiteral("admin"));
        ASSERT_NE(widget<QWidget>(page, QString::fromLatin1(screen.form)), nullptr);
        if (screen.page)
            showIn(widget<QWidget>(page, QString::fromLatin1(screen.page)));
        auto *box = widget<QComboBox>(page, QString::fromLatin1(screen.box));
        ASSERT_NE(box, nullptr);
        // Has to be asked before the box is made editable further down, as that step would hide
        // the answer.
        EXPECT_FALSE(box->isEditable());
        QStringList items;
        for (int i = 0; i < box->count(); ++i)
            items << box->itemText(i);
        EXPECT_EQ(items, screen.columns);
        if (screen.planBox) {
            auto *plans = widget<QComboBox>(page, QString::fromLatin1(screen.planBox));
            // A plan name is added and selected by its index, the last one, so the screen gets
            // past its demand for a plan and the refusal that follows is about the column.
            plans->addItem(QStringLiteral("2024N01_2024N02"));
            plans->setCurrentIndex(plans->count() - 1);
        }

        // Whatever a box might ever be made to hold, only its own items name a column.
        box->setEditable(true);
        // Works only on an editable box, hence the call before it. The items stay as they were
        // while currentText() now returns the forced text, which is the state a screen must cope
        // with.
        box->setEditText(kInjected);
        widget<QLineEdit>(page, QString::fromLatin1(screen.value))->setText(screen.typed);
        // Drops what earlier rows or the opening of this screen showed, so that the comparison
        // below sees the messages of this click alone.
        m_dialogs.clear();
        widget<QPushButton>(page, QString::fromLatin1(screen.button))->click();
        processEvents();
        // Equality with a one-element list means the refusal and nothing else: a second box, such
        // as a database error after it, fails too.
        EXPECT_EQ(m_dialogs.messageTexts(), QStringList{screen.refusal});
        // No log remark may contain the forced text. The log is shared by all rows, so a screen
        // that let it through would make the rows after it fail here as well.
        EXPECT_EQ(scalar(m_database.checker(),
                         QStringLiteral("select count(*) from C_操作日志 where 备注 like "
                                        "'%1=1%'")),
                  QStringLiteral("0"));
    }
}

// The chosen and written names are decoded as UTF-8, the other fields as Latin-1. Both names are
// given because the ending added depends on the screen: 用户 becomes 用户.txt, while 总表 becomes
// 总表.xls.txt.
struct ExportButton
{
    const char *library;
    const char *form;
    const char *button;
    const char *chosen;  // the name chosen in the save dialog
    const char *written; // the file written
};

TEST_F(ScreensTest, ExportsOfferTheTextFileTheyWrite)
{
    // The written names are all different. Since the folder is shared by the whole loop, a
    // repeated name would let an earlier export satisfy the file check of a later one.
    const ExportButton buttons[] = {
        {"dtsf/handover.so", "HandoverFrm", "Bt_BB", "交接", "交接.txt"},
        {"csgl/volentry.so", "VolentryFrm", "Bt_AB", "用户", "用户.txt"},
        {"csgl/volentry.so", "VolentryFrm", "Bt_BC", "总表", "总表.xls.txt"},
        {"cwgl/plantreport.so", "PlantreportFrm", "Bt_B", "经营.xls", "经营.xls.txt"},
        {"cwgl/chargestats.so", "ChargestatsFrm", "Bt_B", "统计", "统计.txt"},
        {"cwgl/chargestats.so", "ChargestatsFrm", "bsSkinButton1", "明细", "明细.txt"},
        {"cwgl/depositstats.so", "DepositstatsFrm", "Bt_B", "余额统计", "余额统计.txt"},
        {"cwgl/depositstats.so", "DepositstatsFrm", "bsSkinButton1", "余额明细", "余额明细.txt"},
        {"cwgl/masterrevenue.so", "MasterrevenueFrm", "Bt_B", "收益", "收益.txt"},
        {"sjcx/arrearsview.so", "ArrearsviewFrm", "Bt_AC", "欠费", "欠费.txt"},
        {"sjcx/arrearsview.so", "ArrearsviewFrm", "bsSkinButton1", "计划欠费", "计划欠费.txt"},
        {"sjcx/depositview.so", "DepositviewFrm", "Bt_C", "预存", "预存.xls.txt"},
        {"sjcx/depositview.so", "DepositviewFrm", "bsSkinButton3", "不足", "不足.xls.txt"},
        {"sjcx/paymentview.so", "PaymentviewFrm", "Bt_C", "交费", "交费.xls.txt"},
    };
    const QDir folder(m_folder.path());
    for (const ExportButton &b : buttons) {
        SCOPED_TRACE(std::string(b.library) + " " + b.button);
        ModuleHost host;
        ASSERT_TRUE(host.load(QString::fromLatin1(b.library)));
        QWidget *page = host.open(&m_database.connection(), QStringLiteral("admin"));
        ASSERT_NE(widget<QWidget>(page, QString::fromLatin1(b.form)), nullptr);
        auto *button = widget<QPushButton>(page, QString::fromLatin1(b.button));
        ASSERT_NE(button, nullptr);
        // The list of filters grows over the loop, so its size is noted first and one more is
        // expected after the click. This relies on clear() below leaving both the filters and the
        // queued name alone.
        const QStringList filtersBefore = m_dialogs.fileDialogFilters();
        // Queued before the click, because the save dialog is opened and answered while the click
        // is being handled.
        m_dialogs.queueFileName(folder.filePath(QString::fromUtf8(b.chosen)));
        m_dialogs.clear();
        button->click();
        processEvents();
        // Exactly one file dialog must have opened. Being an ASSERT, it also keeps last() below
        // from running on an empty list.
        ASSERT_EQ(m_dialogs.fileDialogFilters().size(), filtersBefore.size() + 1);
        const QString filter = m_dialogs.fileDialogFilters().last();
        EXPECT_TRUE(filter.endsWith(QStringLiteral("(*.txt)"))) << filter.toStdString();
        // The ending alone would accept a filter with several alternatives whose last one is text;
        // this search covers the whole string and rejects a spreadsheet offered earlier in it.
        EXPECT_FALSE(filter.contains(QStringLiteral("xls"), Qt::CaseInsensitive)
                     || filter.contains(QStringLiteral("excel"), Qt::CaseInsensitive))
            << filter.toStdString();
        EXPECT_EQ(m_dialogs.messageTexts(), QStringList{QStringLiteral("信息导出成功！")});
        EXPECT_TRUE(QFile::exists(folder.filePath(QString::fromUtf8(b.written))));
    }
}

} // namespace
