// 新表入库 through its real widgets on a fresh account set: the numbering of a
// delivery, what it refuses, and the checked correction and deletion of meters.
#include "tests/support/testsupport.h"

#include "runtime/guardedbatch.h"
#include "runtime/meterstock.h"

#include "platform/ui/dialogs.h"

#include <QComboBox>
#include <QDate>
#include <QLineEdit>
#include <QProgressDialog>
#include <QPushButton>
#include <QRegularExpression>
#include <QTableView>

#include <gtest/gtest.h>

using namespace testsupport;

namespace {

// Uses the same yyyy/MM/dd form as the page's date fields, because the result is compared as text
// with DtEdit_AA and typed into DtEdit_AB as the calibration date to be refused.
QString today()
{
    return QDate::currentDate().toString(QStringLiteral("yyyy/MM/dd"));
}

// Drives the page through its widgets by name and judges it by three things: the messages
// collected in m_dialogs, the grids, and the rows read back through the database's checker()
// rather than through the connection handed to the page.
class MeterintakeTest : public ModuleTest
{
protected:
    void SetUp() override
    {
        // The models go in before the page opens so that its model boxes can offer them. Without
        // LXS-20 in the list, findText in fillDelivery would return -1 and leave no model
        // selected.
        exec(m_database.checker(),
             QStringLiteral("insert into E_水表型号 values ('LXS-15'), ('LXS-20')"));
        openModule(QStringLiteral("sbgl/meterintake.so"), QStringLiteral("MeterintakeFrm"));
    }

    QLineEdit *edit(const char *name) { return control(name); }
    QComboBox *combo(const char *name) { return control<QComboBox>(name); }
    QTableView *grid(const char *name) { return control<QTableView>(name); }

    // Meters already on the books: number, state.
    void given(std::initializer_list<std::pair<const char *, const char *>> meters)
    {
        // The values other than number and state are fixed, so a test that needs another model,
        // maximum or date updates the row afterwards. SetUp has already opened the page by then,
        // so tests that check the stock list as first loaded open the page again.
        for (const auto &[number, state] : meters)
            exec(m_database.checker(),
                 QStringLiteral("insert into E_水表信息 (水表编号,规格型号,初始示数,最大示数,"
                                "入库人员,初始日期,校验日期,水表状态,生产厂家) values ('%1',"
                                "'LXS-15',0,99999,'张三','2024/01/01','2030/01/01','%2','宁波')")
                     .arg(QString::fromUtf8(number), QString::fromUtf8(state)));
    }

    // Fills in a delivery that passes the intake's checks as long as prefix, suffix and count do.
    // Tests call it first and then spoil single fields. The calibration date differs from today's,
    // which the intake would refuse.
    void fillDelivery(const QString &prefix, const QString &suffix, const QString &count)
    {
        edit("Edit_AA")->setText(prefix);
        combo("CmbBox_AA")->setCurrentIndex(combo("CmbBox_AA")->findText(QStringLiteral("LXS-20")));
        edit("Edit_AB")->setText(QStringLiteral("5"));
        edit("Edit_AC")->setText(QStringLiteral("99999"));
        edit("DtEdit_AA")->setText(QStringLiteral("2024/03/01"));
        edit("DtEdit_AB")->setText(QStringLiteral("2030/03/01"));
        edit("Edit_AD")->setText(suffix);
        edit("Edit_AE")->setText(count);
        edit("Edit_AF")->setText(QStringLiteral("宁波水表"));
    }

    // The condition is pasted into the statement as SQL text, and the default 1=1 selects the
    // whole table. Sorting by number gives a fixed order, so results can be compared directly with
    // expected lists.
    QStringList meters(const QString &where = QStringLiteral("1=1"))
    {
        return rows(m_database.checker(), QStringLiteral("select 水表编号 from E_水表信息 where ")
                                              + where + QStringLiteral(" order by 水表编号"));
    }

    QString state(const QString &number)
    {
        return scalar(
            m_database.checker(),
            QStringLiteral("select 水表状态 from E_水表信息 where 水表编号='%1'").arg(number));
    }
};

TEST_F(MeterintakeTest, OpensWithTheMetersInStockByModelThenNumber)
{
    given({{"B2", "正品"}, {"B1", "在用"}, {"A9", "正品"}});
    // Gives A9 the later model so that the two possible orders disagree. By number alone A9 would
    // come first, while by model and then number B2 (LXS-15) comes before A9 (LXS-20).
    exec(m_database.checker(),
         QStringLiteral("update E_水表信息 set 规格型号='LXS-20' where 水表编号='A9'"));
    // The page from SetUp was opened before these meters existed. It is dropped and opened again
    // so that its stock list is loaded with them, and m_page is pointed at the new page.
    m_host.tabs()->clear();
    m_page = m_host.open(&m_database.connection(), QStringLiteral("admin"));

    EXPECT_EQ(m_host.describe(), QStringLiteral("新表入库"));
    QTableView *stock = grid("SGrid_B");
    // Row 0 is the header, so two meters in stock make three rows. cell() takes the column first
    // and then the row, which makes (1, 0) the heading of the number column.
    ASSERT_EQ(gridRowCount(stock), 3) << "the meter in service is not in stock";
    EXPECT_EQ(cell(stock, 1, 0), QStringLiteral("水表编号"));
    EXPECT_EQ(cell(stock, 9, 0), QStringLiteral("生产厂家"));
    EXPECT_EQ(cell(stock, 1, 1), QStringLiteral("B2"));
    EXPECT_EQ(cell(stock, 1, 2), QStringLiteral("A9"));
    EXPECT_EQ(combo("CmbBox_AA")->count(), 2);
    // Both models are offered but none is preselected, so the clerk has to choose one for the
    // delivery.
    EXPECT_TRUE(combo("CmbBox_AA")->currentText().isEmpty());
}

// The calibration date starts without a date: the intake's own check refuses today's,
// so a box filled with it would refuse every delivery the clerk did not change it for.
// Once a date is chosen it stays for the next delivery.
TEST_F(MeterintakeTest, TheCalibrationDateStartsEmptyAndIsChosenOnce)
{
    // Looks for a digit instead of demanding an empty text, so a field that shows bare date
    // separators while it has no date still passes.
    EXPECT_FALSE(edit("DtEdit_AB")->text().contains(QRegularExpression(QStringLiteral("[0-9]"))))
        << edit("DtEdit_AB")->text().toStdString();
    EXPECT_EQ(edit("DtEdit_AA")->text(), today()) << "the initial date is today's";

    fillDelivery(QStringLiteral("C"), QStringLiteral("1"), QStringLiteral("1"));
    // fillDelivery has just typed 2030/03/01, so the date is taken out again to bring back the
    // state of a freshly opened page.
    edit("DtEdit_AB")->clear();
    m_dialogs.clear();
    click("Bt_AA");
    EXPECT_EQ(m_dialogs.messageTexts(), QStringList{QStringLiteral("请选择水表下次需要校验的日期！")});
    EXPECT_TRUE(meters().isEmpty());

    // Only the date is supplied before the second press. The success that follows also shows that
    // the refusal left the rest of the delivery in its fields.
    edit("DtEdit_AB")->setText(QStringLiteral("2030/06/01"));
    m_dialogs.clear();
    click("Bt_AA");
    EXPECT_EQ(m_dialogs.messageTexts(), QStringList{QStringLiteral("水表已经成功添加入库！本次入库1只。")});
    EXPECT_EQ(edit("DtEdit_AB")->text(), QStringLiteral("2030/06/01"));
}

// The cases share one database and run in order, so their sequence matters: the second enters A5,
// and the fourth depends on finding it there to be refused.
TEST_F(MeterintakeTest, NumbersADeliveryAndRefusesTheNumbersPresent)
{
    given({{"A008", "在用"}, {"A010", "正品"}});
    struct Case
    {
        const char *label;
        QString prefix, suffix, count;
        QStringList entered;
        QStringList messages;
    };
    // The typed suffix sets the width of the numbers. " A " is trimmed to A, and 007 with count 5
    // runs from A007 to A011; A008 and A010 are present, so three are entered. 0098 with count 3
    // gives 0098, 0099 and 0100, still four digits wide. 5 with count 2 gives A5 and A6 without
    // padding.
    const Case cases[] = {
        {"leading zeros kept, two numbers present",
         QStringLiteral(" A "),
         QStringLiteral("007"),
         QStringLiteral("5"),
         {QStringLiteral("A007"), QStringLiteral("A009"), QStringLiteral("A011")},
         {QStringLiteral("对不起，该水表[A008、A010]已经添加，不可以重复添加！"),
          QStringLiteral("水表已经成功添加入库！本次入库3只。")}},
        {"a suffix without zeros",
         QStringLiteral("A"),
         QStringLiteral("5"),
         QStringLiteral("2"),
         {QStringLiteral("A5"), QStringLiteral("A6")},
         {QStringLiteral("水表已经成功添加入库！本次入库2只。")}},
        {"the suffix grows into its leading zeros",
         QStringLiteral("JX"),
         QStringLiteral("0098"),
         QStringLiteral("3"),
         {QStringLiteral("JX0098"), QStringLiteral("JX0099"), QStringLiteral("JX0100")},
         {QStringLiteral("水表已经成功添加入库！本次入库3只。")}},
        {"every number present: no success",
         QStringLiteral("A"),
         QStringLiteral("5"),
         QStringLiteral("1"),
         {},
         {QStringLiteral("对不起，该水表[A5]已经添加，不可以重复添加！"),
          QStringLiteral("本次没有水表入库！")}},
        {"count 0 enters nothing",
         QStringLiteral("C"),
         QStringLiteral("1"),
         QStringLiteral("0"),
         {},
         {QStringLiteral("本次没有水表入库！")}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.label);
        // Remembers the numbers from earlier cases and the two planted ones, so that they can be
        // subtracted below and leave what this press added.
        const QStringList before = meters();
        m_dialogs.clear();
        fillDelivery(c.prefix, c.suffix, c.count);
        click("Bt_AA");
        EXPECT_EQ(m_dialogs.messageTexts(), c.messages);
        QStringList added = meters();
        // Removes one occurrence per old number. A number entered a second time would therefore
        // remain in the list and fail the comparison.
        for (const QString &number : before)
            added.removeOne(number);
        EXPECT_EQ(added, c.entered);
        // The fields are emptied even when nothing was entered, as in the cases with A5 present
        // and with count 0. That is why each round calls fillDelivery again.
        for (const char *name : {"Edit_AA", "Edit_AB", "Edit_AC", "Edit_AD", "Edit_AE", "Edit_AF"})
            EXPECT_TRUE(edit(name)->text().isEmpty()) << name;
        EXPECT_TRUE(combo("CmbBox_AA")->currentText().isEmpty());
        EXPECT_EQ(edit("DtEdit_AB")->text(), QStringLiteral("2030/03/01")) << "dates stay";
        // The expected size is the meters in state 正品 plus the header row. A008 is in use and must
        // not be counted, and the comparison shows that the list was reloaded after the press.
        EXPECT_EQ(gridRowCount(grid("SGrid_B")),
                  rows(m_database.checker(),
                       QStringLiteral("select 1 from E_水表信息 where 水表状态='正品'"))
                          .size()
                      + 1);
    }
    // Reads a whole stored row back, joined with bars. Besides the typed values it shows what the
    // intake adds itself: the logged-in user admin as 入库人员 and the state 正品.
    EXPECT_EQ(rows(m_database.checker(),
                   QStringLiteral("select 水表编号,规格型号,初始示数,最大示数,入库人员,初始日期,"
                                  "校验日期,水表状态,生产厂家 from E_水表信息 where "
                                  "水表编号='A007'")),
              QStringList{QStringLiteral("A007|LXS-20|5|99999|admin|2024/03/01|2030/03/01|正品|"
                                         "宁波水表")});
    EXPECT_EQ(state(QStringLiteral("A008")), QStringLiteral("在用")) << "a present meter is kept";
}

// Each case starts from a valid delivery and spoils one field, so the single message that appears
// belongs to that field. The table must still hold no meter after each press.
TEST_F(MeterintakeTest, RefusesADeliveryBeforeWritingAnything)
{
    struct Case
    {
        const char *label;
        const char *field; // cleared or set
        QString text;
        QString message; // empty: an error box
        const char *focus;
    };
    // The limits are worked from prefix AB, suffix 001 and count 3. Suffix 98 would run 98, 99,
    // 100 and outgrow its two digits. Fourteen letters plus three digits make 17 characters, one
    // more than allowed. 2147483648 is one above the largest 32-bit signed integer, and 100000 is
    // one above the maximum reading of 99999.
    const Case cases[] = {
        {"no prefix", "Edit_AA", QStringLiteral("  "), QStringLiteral("请输入水表编号的前缀"),
         "Edit_AA"},
        {"no initial reading", "Edit_AB", QString(), QStringLiteral("请输入水表初始示数！"),
         "Edit_AB"},
        {"no maximum reading", "Edit_AC", QString(), QStringLiteral("请输入水表最大示数！"),
         "Edit_AC"},
        {"a negative initial reading", "Edit_AB", QStringLiteral("-100"),
         QStringLiteral("初始示数不能是负数！"), "Edit_AB"},
        {"a negative maximum reading", "Edit_AC", QStringLiteral("-1"),
         QStringLiteral("最大示数不能是负数！"), "Edit_AC"},
        {"no first suffix", "Edit_AD", QString(), QStringLiteral("请输入第一只水表后缀数字！"),
         "Edit_AD"},
        {"no count", "Edit_AE", QString(), QStringLiteral("请输入需要添加的水表数！"), "Edit_AE"},
        {"calibration date left at today", "DtEdit_AB", today(),
         QStringLiteral("请选择水表下次需要校验的日期！"), "DtEdit_AB"},
        {"no calibration date chosen", "DtEdit_AB", QString(),
         QStringLiteral("请选择水表下次需要校验的日期！"), "DtEdit_AB"},
        {"a suffix that would wrap round", "Edit_AD", QStringLiteral("98"),
         meterstock::suffixOverflowMessage(), "Edit_AD"},
        {"a number longer than 16", "Edit_AA", QStringLiteral("ABCDEFGHIJKLMN"),
         meterstock::numberTooLongMessage(), "Edit_AD"},
        {"letters in the suffix", "Edit_AD", QStringLiteral("12a"), QString(), nullptr},
        {"a ten-digit suffix", "Edit_AD", QStringLiteral("1234567890"), QString(), nullptr},
        {"a sign in the suffix", "Edit_AD", QStringLiteral("-5"), QString(), nullptr},
        // A register's readings are whole numbers as typed, the initial one within the
        // register: every later reading of the meter is checked against it.
        {"an initial reading of letters", "Edit_AB", QStringLiteral("abc"),
         QStringLiteral("初始示数必须是整数！"), "Edit_AB"},
        {"an initial reading with a point", "Edit_AB", QStringLiteral("130.5"),
         QStringLiteral("初始示数必须是整数！"), "Edit_AB"},
        {"a maximum reading with a point", "Edit_AC", QStringLiteral("9999.5"),
         QStringLiteral("最大示数必须是整数！"), "Edit_AC"},
        {"a maximum reading the books cannot hold", "Edit_AC", QStringLiteral("2147483648"),
         QStringLiteral("最大示数太大，不能大于2147483647！"), "Edit_AC"},
        {"an initial reading above the register", "Edit_AB", QStringLiteral("100000"),
         QStringLiteral("初始示数不能大于最大示数！"), "Edit_AB"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.label);
        fillDelivery(QStringLiteral("AB"), QStringLiteral("001"), QStringLiteral("3"));
        edit(c.field)->setText(c.text);
        m_dialogs.clear();
        click("Bt_AA");
        // Exactly one box is expected, so the intake stops at the first failed check. The
        // assertion must come before the calls to first(), which need a non-empty list.
        ASSERT_EQ(m_dialogs.messages().size(), 1)
            << m_dialogs.messageTexts().join(u'\n').toStdString();
        // For a suffix that is not plain digits or is too long, the test requires an error icon
        // and leaves the wording open.
        if (c.message.isEmpty()) {
            EXPECT_TRUE(m_dialogs.messages().first().flags & ui::MbIconError);
        } else {
            EXPECT_EQ(m_dialogs.messages().first().text, c.message);
            EXPECT_EQ(m_dialogs.messages().first().caption, QStringLiteral("提示"));
        }
        EXPECT_TRUE(meters().isEmpty());
        // Comparing with a std::string compares the characters, where two char pointers would
        // compare addresses. The case that clears Edit_AE itself expects its own empty text, the
        // others the count 3.
        EXPECT_EQ(edit("Edit_AE")->text(),
                  c.field == std::string("Edit_AE") ? c.text : QStringLiteral("3"))
            << "the fields keep their texts";
    }
    fillDelivery(QStringLiteral("AB"), QStringLiteral("001"), QStringLiteral("3"));
    // The model is tested outside the table because the table sets the text of line edits. Index
    // -1 means that nothing is selected in the combo box.
    combo("CmbBox_AA")->setCurrentIndex(-1);
    m_dialogs.clear();
    click("Bt_AA");
    EXPECT_EQ(m_dialogs.messageTexts(), QStringList{QStringLiteral("请选择水表型号！")});
}

// The other connection takes W01 to W03 and this page asks for W02 to W04, so two numbers collide
// and one is free. The same press is made before and after the other side commits.
TEST_F(MeterintakeTest, ASecondWorkstationWaitsAndIsThenRefusedTheSameNumbers)
{
    auto other = connect(m_database.name());
    // The open transaction keeps the inserted rows locked and uncommitted until the commit below.
    // With a plain autocommitted insert the page would find the numbers present and have nothing
    // to wait for.
    exec(*other, QStringLiteral("start transaction"));
    meterstock::Delivery delivery;
    delivery.prefix = QStringLiteral("W");
    delivery.firstSuffix = QStringLiteral("01");
    delivery.count = 3;
    delivery.model = QStringLiteral("LXS-15");
    delivery.initialReading = QStringLiteral("0");
    delivery.maximumReading = QStringLiteral("9999");
    delivery.initialDate = QStringLiteral("2024/01/01");
    delivery.calibrationDate = QStringLiteral("2030/01/01");
    exec(*other, meterstock::intakeStatement(delivery, QStringLiteral("李四")));

    // The other workstation has not committed yet: this one waits, then gives up
    // whole.
    fillDelivery(QStringLiteral("W"), QStringLiteral("02"), QStringLiteral("3"));
    m_dialogs.clear();
    click("Bt_AA");
    // Giving up includes W04, which nobody else wants. Had it been written here, the second press
    // would refuse three numbers and enter none.
    EXPECT_EQ(m_dialogs.messageTexts(), QStringList{guard::lockConflictMessage()});
    EXPECT_EQ(edit("Edit_AE")->text(), QStringLiteral("3")) << "kept for another try";

    exec(*other, QStringLiteral("commit"));
    m_dialogs.clear();
    // Pressed again without refilling, which relies on the conflict having kept the fields. W02
    // and W03 are now visible as present, so W04 alone is entered.
    click("Bt_AA");
    EXPECT_EQ(m_dialogs.messageTexts(),
              (QStringList{QStringLiteral("对不起，该水表[W02、W03]已经添加，不可以重复添加！"),
                           QStringLiteral("水表已经成功添加入库！本次入库1只。")}));
    EXPECT_EQ(rows(m_database.checker(),
                   QStringLiteral("select 水表编号,入库人员 from E_水表信息 order by 水表编号")),
              (QStringList{QStringLiteral("W01|李四"), QStringLiteral("W02|李四"),
                           QStringLiteral("W03|李四"), QStringLiteral("W04|admin")}));
}

// A delivery that has to wait (another workstation is taking the same numbers) shows
// that it is working, and is not started a second time meanwhile.
TEST_F(MeterintakeTest, AWaitingDeliveryShowsProgressAndRefusesASecondStart)
{
    auto other = connect(m_database.name());
    exec(*other, QStringLiteral("start transaction"));
    // One uncommitted row in the middle of W01 to W03 is enough to hold up the whole delivery.
    exec(*other, QStringLiteral("insert into E_水表信息 (水表编号,规格型号,水表状态) "
                                "values ('W02','LXS-15','正品')"));
    fillDelivery(QStringLiteral("W"), QStringLiteral("01"), QStringLiteral("3"));
    m_dialogs.clear();
    QString shown;
    // Registered before the press because click() comes back only when the delivery is finished.
    // The callback runs during the wait: it presses the button again, which must be refused, and
    // then commits. Without the commit the lock would not be released and the delivery could not
    // go through.
    whileProgressShows([&](QProgressDialog *dialog) {
        shown = dialog->labelText();
        control<QPushButton>("Bt_AA")->click();
        exec(*other, QStringLiteral("commit"));
    });
    click("Bt_AA");

    EXPECT_EQ(shown, QStringLiteral("水表入库……请稍候"));
    // The order of the messages follows the events: the second start is refused during the wait,
    // then W02 is reported as present, then the two remaining meters as entered.
    EXPECT_EQ(m_dialogs.messageTexts(),
              (QStringList{QStringLiteral("水表入库正在进行中，请等它完成后再试！"),
                           QStringLiteral("对不起，该水表[W02]已经添加，不可以重复添加！"),
                           QStringLiteral("水表已经成功添加入库！本次入库2只。")}));
    EXPECT_EQ(meters(), (QStringList{QStringLiteral("W01"), QStringLiteral("W02"),
                                     QStringLiteral("W03")}));
    EXPECT_EQ(gridRowCount(grid("SGrid_B")), 4);
}

TEST_F(MeterintakeTest, SearchesAndSavesThePickedMeterOnly)
{
    given({{"M1", "在用"}, {"M2", "正品"}});
    // Makes the maximum readings 99999 and 9999, two different values that both contain 999, so
    // the search below has to match part of a value.
    exec(m_database.checker(),
         QStringLiteral("update E_水表信息 set 最大示数=9999 where 水表编号='M2'"));
    showPage("Sheet_B");
    // An empty grid still has two rows, the header and one blank row. The row count alone can't
    // tell it from a grid with one meter, so the cell is checked as well.
    EXPECT_EQ(gridRowCount(grid("SGrid_A")), 2);
    EXPECT_TRUE(cell(grid("SGrid_A"), 1, 1).isEmpty());

    m_dialogs.clear();
    // With both the column and the value missing, the column is asked for first. The value is
    // asked for once a column is chosen.
    click("Bt_BA");
    EXPECT_EQ(m_dialogs.messageTexts(), QStringList{QStringLiteral("选择需要查询水表的条件！")});
    combo("CmbBox_BA")->setCurrentText(QStringLiteral("最大示数"));
    m_dialogs.clear();
    click("Bt_BA");
    EXPECT_EQ(m_dialogs.messageTexts(), QStringList{QStringLiteral("输入你需要查询的条件！")});

    edit("Edit_BA")->setText(QStringLiteral("999"));
    click("Bt_BA");
    ASSERT_EQ(gridRowCount(grid("SGrid_A")), 3) << "99999 and 9999 both hold 999";
    EXPECT_TRUE(edit("Edit_BA")->text().isEmpty());

    clickRow("SGrid_A", 2);
    EXPECT_EQ(edit("Edit_BB")->text(), QStringLiteral("M2"));
    EXPECT_EQ(combo("CmbBox_BB")->currentText(), QStringLiteral("LXS-15"));
    EXPECT_EQ(edit("DtEdit_BB")->text(), QStringLiteral("2030/01/01"));
    // This model is not among those planted in SetUp, so the box must accept typed text and the
    // save must take it as it stands. The spaces around 8888 below are trimmed before saving.
    combo("CmbBox_BB")->setEditText(QStringLiteral("DN50-新"));
    edit("Edit_BD")->setText(QStringLiteral(" 8888 "));
    m_dialogs.clear();
    click("Bt_BB");
    EXPECT_EQ(m_dialogs.messageTexts(), QStringList{QStringLiteral("水表已经成功修改水表信息！")});
    // M1 was in the same search result and must stay as it was. For M2 the model and maximum
    // change, while 入库人员 and the state, which the correction does not touch, are kept.
    EXPECT_EQ(rows(m_database.checker(),
                   QStringLiteral("select 水表编号,规格型号,最大示数,入库人员,水表状态 "
                                  "from E_水表信息 "
                                  "order by 水表编号")),
              (QStringList{QStringLiteral("M1|LXS-15|99999|张三|在用"),
                           QStringLiteral("M2|DN50-新|8888|张三|正品")}));
    // After the save the grid holds the header and the saved meter, no longer the two search hits,
    // and the fields are emptied. The next press therefore finds no meter picked.
    EXPECT_EQ(gridRowCount(grid("SGrid_A")), 2);
    EXPECT_EQ(cell(grid("SGrid_A"), 1, 1), QStringLiteral("M2"));
    EXPECT_TRUE(edit("Edit_BB")->text().isEmpty());

    m_dialogs.clear();
    click("Bt_BB");
    EXPECT_EQ(m_dialogs.messageTexts(),
              QStringList{QStringLiteral("请先在列表中选择需要修改的水表！")})
        << "a second press saves nothing";

    // Deleted at another workstation after it was picked: not reported as saved.
    clickRow("SGrid_A", 1);
    exec(m_database.checker(), QStringLiteral("delete from E_水表信息 where 水表编号='M2'"));
    m_dialogs.clear();
    click("Bt_BB");
    EXPECT_EQ(
        m_dialogs.messageTexts(),
        QStringList{QStringLiteral("该水表已经不存在（可能已被其他工作站删除），请重新查询！")});
}

// The in-stock list of the intake page shows what the other pages of the screen did.
TEST_F(MeterintakeTest, TheStockListFollowsTheEditsAndDeletionsOfThisScreen)
{
    given({{"S1", "正品"}, {"S2", "正品"}});
    m_host.tabs()->clear();
    m_page = m_host.open(&m_database.connection(), QStringLiteral("admin"));
    // The pointer is taken from the reopened page and kept while the other pages are worked on.
    // The later checks thus look at the same grid without going back to the intake page.
    QTableView *stock = grid("SGrid_B");
    ASSERT_EQ(gridRowCount(stock), 3);

    showPage("Sheet_B");
    combo("CmbBox_BA")->setCurrentText(QStringLiteral("水表编号"));
    edit("Edit_BA")->setText(QStringLiteral("S1"));
    click("Bt_BA");
    clickRow("SGrid_A", 1);
    combo("CmbBox_BB")->setEditText(QStringLiteral("LXS-20"));
    click("Bt_BB");
    // Ordered by model, the edited meter now comes last.
    EXPECT_EQ(cell(stock, 1, 2) + u'|' + cell(stock, 2, 2), QStringLiteral("S1|LXS-20"));

    showPage("Sheet_C");
    combo("CmbBox_CA")->setCurrentText(QStringLiteral("水表编号"));
    edit("Edit_CA")->setText(QStringLiteral("S2"));
    click("Bt_CC");
    clickRow("SGrid_C", 1);
    // The answer has to be waiting before the press, because the question is asked and answered
    // while click() is still running.
    m_dialogs.queueMessageAnswer(ui::IdOk);
    click("Bt_CA");
    ASSERT_TRUE(meters(QStringLiteral("水表编号='S2'")).isEmpty());
    ASSERT_EQ(gridRowCount(stock), 2);
    EXPECT_EQ(cell(stock, 1, 1), QStringLiteral("S1"));
}

// The initial date may be left out (stored as none); the next calibration date is
// chosen for every delivery.
TEST_F(MeterintakeTest, ADeliveryWithoutAnInitialDateIsTakenInWithNone)
{
    // The two refused dates have the right shape but do not exist: 2031/02/30 is past the end of
    // February and 2024/13/01 has a thirteenth month. A missing initial date is accepted, a
    // missing calibration date is not.
    const struct
    {
        const char *initialDate;
        const char *calibrationDate;
        const char *message;
        const char *stored; // 初始日期|校验日期 of the meter, none when refused
    } cases[] = {
        {"2024/03/01", "", "请选择水表下次需要校验的日期！", nullptr},
        {"", "2030/03/01", "水表已经成功添加入库！本次入库1只。", "|2030/03/01"},
        {"", "", "请选择水表下次需要校验的日期！", nullptr},
        {"2024/03/01", "2031/02/30", "请输入正确的校验日期！", nullptr},
        {"2024/13/01", "2030/03/01", "请输入正确的初始日期！", nullptr},
    };
    int suffix = 1;
    for (const auto &c : cases) {
        SCOPED_TRACE(std::string(c.initialDate) + " / " + c.calibrationDate);
        // Each case gets its own number, D1 to D5, and mid(1) cuts off the prefix to get the
        // suffix to type. A row stored by an earlier case can't be mistaken for one from a refused
        // case.
        const QString number = QStringLiteral("D%1").arg(suffix++);
        fillDelivery(QStringLiteral("D"), number.mid(1), QStringLiteral("1"));
        edit("DtEdit_AA")->setText(QString::fromUtf8(c.initialDate));
        edit("DtEdit_AB")->setText(QString::fromUtf8(c.calibrationDate));
        m_dialogs.clear();
        click("Bt_AA");
        EXPECT_EQ(m_dialogs.messageTexts(), QStringList{QString::fromUtf8(c.message)});
        // No row at all and a row without a date are told apart: a refusal gives an empty list,
        // while a missing initial date gives a row whose part before the bar is empty.
        EXPECT_EQ(rows(m_database.checker(),
                       QStringLiteral("select 初始日期,校验日期 from E_水表信息 where 水表编号='%1'")
                           .arg(number)),
                  c.stored ? QStringList{QString::fromUtf8(c.stored)} : QStringList());
    }
}

TEST_F(MeterintakeTest, AMeterWithoutDatesIsSavedWithNone)
{
    given({{"M1", "正品"}});
    exec(m_database.checker(),
         QStringLiteral("update E_水表信息 set 初始日期=null,校验日期=null"));
    showPage("Sheet_B");
    combo("CmbBox_BA")->setCurrentText(QStringLiteral("水表编号"));
    edit("Edit_BA")->setText(QStringLiteral("M1"));
    click("Bt_BA");
    // Unlike a delivery, a correction may leave the calibration date empty. The cases build on one
    // another with a single meter: the refused 2031/02/30 must leave both dates empty, and the
    // last case then stores a real date.
    const struct
    {
        const char *calibrationDate;
        const char *message;
        const char *stored;
    } cases[] = {
        {"", "水表已经成功修改水表信息！", "|"},
        {"2031/02/30", "请输入正确的校验日期！", "|"},
        {"2031/02/03", "水表已经成功修改水表信息！", "|2031/02/03"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.calibrationDate);
        // The meter is picked anew each round because a successful save empties the fields. It
        // stays in row 1, since the grid shows the saved meter afterwards.
        clickRow("SGrid_A", 1);
        ASSERT_EQ(edit("Edit_BB")->text(), QStringLiteral("M1"));
        edit("DtEdit_BB")->setText(QString::fromUtf8(c.calibrationDate));
        m_dialogs.clear();
        click("Bt_BB");
        EXPECT_EQ(m_dialogs.messageTexts(), QStringList{QString::fromUtf8(c.message)});
        EXPECT_EQ(rows(m_database.checker(), QStringLiteral("select 初始日期,校验日期 from "
                                                            "E_水表信息")),
                  QStringList{QString::fromUtf8(c.stored)});
    }
}

TEST_F(MeterintakeTest, DeletesOnlyMetersNoOneHoldsAndStillInTheListedState)
{
    // The numbers are chosen so that the search lists Dn in row n, which lets the cases below name
    // their meters by row.
    given({{"D1", "在用"},
           {"D2", "暂停"},
           {"D3", "待装"},
           {"D4", "领用"},
           {"D5", "正常"},
           {"D6", "待回"},
           {"D7", "正品"},
           {"D8", "正品"}});
    showPage("Sheet_C");
    combo("CmbBox_CA")->setCurrentText(QStringLiteral("水表编号"));
    edit("Edit_CA")->setText(QStringLiteral("D"));
    click("Bt_CC");
    ASSERT_EQ(gridRowCount(grid("SGrid_C")), 9);

    const QString inService = QStringLiteral("你要删除的水表处于在用状态或暂停状态，不可删除操作");
    const QString held = QStringLiteral("你要删除的水表处于待装、领用或正常状态，不可删除操作");
    const QString question = QStringLiteral("你确实要删除选中的水表信息吗？");
    struct Case
    {
        const char *label;
        int row;
        int answer;
        QStringList messages;
        bool deleted;
    };
    // A meter in one of the five blocked states is refused before the question is asked, so a
    // single message appears although OK is queued. D6 is used twice, first cancelled and then
    // deleted. The deletion must be the last case because it empties the grid the others pick
    // from.
    const Case cases[] = {
        {"in service", 1, ui::IdOk, {inService}, false},
        {"suspended", 2, ui::IdOk, {inService}, false},
        {"reserved for an installation", 3, ui::IdOk, {held}, false},
        {"issued", 4, ui::IdOk, {held}, false},
        {"resumed", 5, ui::IdOk, {held}, false},
        {"cancel", 6, ui::IdCancel, {question}, false},
        {"awaiting return", 6, ui::IdOk, {question}, true},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.label);
        clickRow("SGrid_C", c.row);
        // Taken from the panel before the press, while the picked meter is still shown there, so
        // the check afterwards asks about the right number.
        const QString number = edit("Edit_CB")->text();
        m_dialogs.clear();
        m_dialogs.queueMessageAnswer(c.answer);
        click("Bt_CA");
        EXPECT_EQ(m_dialogs.messageTexts(), c.messages);
        EXPECT_EQ(meters(QStringLiteral("水表编号='%1'").arg(number)).isEmpty(), c.deleted);
    }
    EXPECT_EQ(gridRowCount(grid("SGrid_C")), 2) << "emptied after the delete";

    // D7 is listed as 正品 but another workstation has reserved it meanwhile.
    edit("Edit_CA")->setText(QStringLiteral("D"));
    click("Bt_CC");
    // D6 is gone, so the new search lists seven meters and D7 has moved up from row 7 to row 6.
    // The assertion on the number guards against picking the wrong one.
    clickRow("SGrid_C", 6);
    ASSERT_EQ(edit("Edit_CB")->text(), QStringLiteral("D7"));
    // The grid still shows 正品, so the page goes on to ask its question. The change comes to light
    // at the delete itself, which must leave the meter and its new state alone.
    exec(m_database.checker(),
         QStringLiteral("update E_水表信息 set 水表状态='待装' where 水表编号='D7'"));
    m_dialogs.clear();
    click("Bt_CA");
    EXPECT_EQ(m_dialogs.messageTexts(), (QStringList{question, meterstock::stateChangedMessage()}));
    EXPECT_EQ(state(QStringLiteral("D7")), QStringLiteral("待装"));

    // D8 is picked from the same list, which the refused deletion has left in place. Its state has
    // not changed since the search, so this deletion goes through.
    clickRow("SGrid_C", 7);
    ASSERT_EQ(edit("Edit_CB")->text(), QStringLiteral("D8"));
    m_dialogs.clear();
    click("Bt_CA");
    EXPECT_TRUE(meters(QStringLiteral("水表编号='D8'")).isEmpty());
}

} // namespace
