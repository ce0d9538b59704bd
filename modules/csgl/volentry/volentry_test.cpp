// 水量录入 through its real widgets: readings keyed into the grids, their charges, the
// master-meter readings and the billing lock of groups.
#include "tests/support/planfixture.h"
#include "tests/support/testsupport.h"

#include "runtime/billing/readingentry.h"
#include "runtime/billing/registerlimit.h"
#include "runtime/guardedbatch.h"

#include "platform/ui/dialogs.h"

#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QPixmap>
#include <QPushButton>
#include <QTabWidget>
#include <QTableView>
#include <QTest>

#include <gtest/gtest.h>

#include <functional>

using namespace testsupport;

namespace {

const QString kPlan = QStringLiteral("2016N11_2017N02"); // four months
const QString kBills = QStringLiteral("CB_2016N11_2017N02_A");

class VolentryTest : public ModuleTest
{
protected:
    void SetUp() override
    {
        db::Connection &c = m_database.checker();
        addCategories(c, {{u"居民"_qs, u"2.50"_qs, u"0.80"_qs, u"0.30"_qs},
                          {u"商业"_qs, u"4.00"_qs, u"1.00"_qs, u"0.35"_qs}});
        exec(c, u"insert into I_容量水费(用水性质,水表型号,容量水费) values ('居民','LXS-15',5),"
                "('商业','LXS-15',8),('居民','LXS-20',7)"_qs);
        MasterRow north(u"北区"_qs, u"B1"_qs, u"王工"_qs, u"一级总表"_qs, u"1000"_qs);
        north.meter = u"ZB1"_qs;
        north.extra = u"3"_qs;
        addMasters(c, {north, {u"南区"_qs, u"N1"_qs, u"李工"_qs, u"一级总表"_qs, u"500"_qs},
                       {u"A10"_qs, u"A10"_qs, u"赵工"_qs}, {u"A1"_qs, u"A1"_qs, u"赵工"_qs}});
        addAccounts(c, {account(u"M1"_qs, u"北区"_qs, u"居民"_qs, u"100"_qs, 1),
                        account(u"M2"_qs, u"北区"_qs, u"居民"_qs, u"200"_qs, 2),
                        account(u"M3"_qs, u"北区"_qs, u"居民"_qs, u"9990"_qs, 3),
                        account(u"M4"_qs, u"北区"_qs, u"居民"_qs, u"50"_qs, 4),
                        withExtra(account(u"M5"_qs, u"北区"_qs, u"居民"_qs, u"10"_qs, 5)),
                        withBase(account(u"M6"_qs, u"北区"_qs, u"商业"_qs, u"0"_qs, 6)),
                        account(u"M7"_qs, u"南区"_qs, u"居民"_qs, u"0"_qs, 1),
                        account(u"M8"_qs, u"A1"_qs, u"居民"_qs, u"0"_qs, 1),
                        account(u"M9"_qs, u"A10"_qs, u"居民"_qs, u"0"_qs, 1)});
        exec(c, u"update E_水表信息 set 最大示数=9999 where 水表编号='M3'"_qs);
        exec(c, u"update E_水表信息 set 规格型号='LXS-20' where 水表编号='M6'"_qs);
        exec(c, u"insert into E_水表信息(水表编号,最大示数) values ('ZB1',99999)"_qs);
        ASSERT_TRUE(makePlan(c, kPlan, {u"北区"_qs, u"南区"_qs, u"A1"_qs, u"A10"_qs}, 11, 2));
        // An earlier capacity charge that a meter without a tariff keeps.
        exec(c, u"update %1 set 容量水费=3.33 where 水表编号='M6'"_qs.arg(kBills));
        openModule(QStringLiteral("csgl/volentry.so"), QStringLiteral("VolentryFrm"));
    }

    static AccountRow account(const QString &meter, const QString &group,
                              const QString &category, const QString &reading, int order)
    {
        AccountRow row(u"U"_qs + meter.mid(1), meter, group, category, u"正常"_qs, reading);
        row.holder = u"户"_qs + meter;
        row.order = QString::number(order);
        row.model = u"LXS-15"_qs;
        return row;
    }
    static AccountRow withExtra(AccountRow row)
    {
        row.extra = u"6"_qs;
        return row;
    }
    static AccountRow withBase(AccountRow row)
    {
        row.baseVolume = u"5"_qs;
        return row;
    }

    QComboBox *box(const char *name) { return control<QComboBox>(name); }
    QTableView *grid(const char *name) { return control<QTableView>(name); }

    void choose(const QString &plan, const QString &group)
    {
        box("CmbBox_AA")->setCurrentText(plan);
        box("CmbBox_AB")->setCurrentText(group);
    }
    void load(const QString &plan, const QString &group)
    {
        choose(plan, group);
        click("Bt_AA");
    }
    // Types text into the reading cell of row and, with enter, presses Enter.
    void type(const char *gridName, int row, const QString &text, bool enter = true)
    {
        QTableView *table = grid(gridName);
        table->setCurrentIndex(table->model()->index(row, 7));
        QTest::keyClicks(table, text);
        if (enter)
            QTest::keyClick(table, Qt::Key_Return);
        processEvents();
    }
    QString bill(const QString &meter)
    {
        return rows(m_database.checker(),
                    u"select 本期示数,抄表水量,抄表水费,容量水费,水资源费 from %1 where 水表编号='%2'"_qs
                        .arg(kBills, meter))
            .value(0);
    }
    QString lockList()
    {
        return scalar(m_database.checker(),
                      u"select 加锁总表 from J_抄表计划 where 计划名称='%1'"_qs.arg(kPlan));
    }
    int rowOf(const char *gridName, const QString &key, int col = 1)
    {
        for (int row = 1; row < gridRowCount(grid(gridName)); ++row) {
            if (cell(grid(gridName), col, row) == key)
                return row;
        }
        return -1;
    }
};

TEST_F(VolentryTest, ReadingsAreChargedByVolumeExtraVolumeCategoryAndModel)
{
    EXPECT_EQ(m_host.describe(), u"水量录入"_qs);
    ASSERT_EQ(box("CmbBox_AA")->count(), 1);
    EXPECT_TRUE(box("CmbBox_AA")->currentText().isEmpty());
    click("Bt_AA");
    EXPECT_EQ(m_dialogs.lastMessage(), u"请选择抄表计划名称、录入总表名称等信息!"_qs);

    box("CmbBox_AA")->setCurrentText(kPlan);
    ASSERT_EQ(box("CmbBox_AB")->count(), 4);
    EXPECT_EQ(box("CmbBox_AB")->itemText(0), u"北区"_qs);
    load(kPlan, u"北区"_qs);
    ASSERT_EQ(gridRowCount(grid("SGrid_A")), 7);
    EXPECT_EQ(cell(grid("SGrid_A"), 1, 1), u"M1"_qs);
    EXPECT_EQ(cell(grid("SGrid_A"), 10, 6), u"20"_qs) << "最小需量 is 5 a month for 4 months";
    EXPECT_EQ(grid("SGrid_A")->currentIndex().row(), 1);
    EXPECT_EQ(grid("SGrid_A")->currentIndex().column(), 8);

    // 水费 = (volume + extra) x price, capacity = tariff of category and model x 4
    // months, resource fee = (volume + extra) x the category's rate.
    struct Case
    {
        const char *what;
        QString meter;
        QString typed;
        int answer; // to the roll-over question, 0 when none is asked
        QString stored; // 本期示数|抄表水量|抄表水费|容量水费|水资源费
        QString message;
    };
    const Case cases[] = {
        {"normal", u"M1"_qs, u"130"_qs, 0, u"130|30|75|20|9"_qs, {}},
        {"zero volume", u"M2"_qs, u"200"_qs, 0, u"200|0|0|20|0"_qs, {}},
        {"roll-over to 5 at 9999", u"M3"_qs, u"5"_qs, ui::IdYes, u"5|14|35|20|4.2"_qs,
         {}},
        {"roll-over without 最大示数", u"M4"_qs, u"10"_qs, ui::IdYes, u"0|0|0|0|0"_qs,
         billing::noLargestReadingMessage()},
        {"extra volume 6", u"M5"_qs, u"20"_qs, 0, u"20|10|40|20|4.8"_qs, {}},
        {"base volume, no tariff for 商业/LXS-20", u"M6"_qs, u"7"_qs, 0,
         u"7|7|28|3.33|2.45"_qs, {}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        if (c.answer)
            m_dialogs.queueMessageAnswer(c.answer);
        m_dialogs.clear();
        const int row = rowOf("SGrid_A", c.meter);
        type("SGrid_A", row, c.typed);
        EXPECT_EQ(bill(c.meter), c.stored);
        if (!c.message.isEmpty())
            EXPECT_EQ(m_dialogs.lastMessage(), c.message);
        else if (c.answer)
            EXPECT_EQ(m_dialogs.messageTexts(),
                      QStringList{u"用户[户%1]输入的水表示数小于上期水表示数，如果示水表翻转请按[是]"_qs
                                      .arg(c.meter)});
        else
            EXPECT_TRUE(m_dialogs.messages().isEmpty());
    }
    // The row read back fills the grid; the last row's Enter leaves the cursor there.
    EXPECT_EQ(cell(grid("SGrid_A"), 8, 3), u"14"_qs);
    EXPECT_EQ(cell(grid("SGrid_A"), 11, 5), u"40"_qs);
    EXPECT_EQ(grid("SGrid_A")->currentIndex().row(), 6);
    EXPECT_EQ(cell(grid("SGrid_A"), 7, 4), u"0"_qs) << "a refused reading shows the books again";

    // A plan of one month charges one month of capacity.
    db::Connection &c = m_database.checker();
    ASSERT_TRUE(makePlan(c, u"2017N03_2017N03"_qs, {u"南区"_qs}, 3, 3));
    box("CmbBox_AA")->setCurrentText(QString());
    load(u"2017N03_2017N03"_qs, u"南区"_qs);
    type("SGrid_A", 1, u"4"_qs);
    EXPECT_EQ(rows(c, u"select 抄表水费,容量水费 from CB_2017N03_2017N03_A"_qs),
              QStringList{u"10|5"_qs});
}

TEST_F(VolentryTest, OnlyEnterCommitsTheReadingAsTyped)
{
    load(kPlan, u"北区"_qs);
    QTableView *table = grid("SGrid_A");
    table->setCurrentIndex(table->model()->index(1, 3));
    QTest::keyClicks(table, u"99"_qs);
    EXPECT_EQ(cell(table, 3, 1), u"户M1"_qs) << "typing outside 本期示数 does nothing";

    // What is typed is what is shown, and what would be stored: "1.2a5" never becomes
    // 125 (it is refused when committed).
    type("SGrid_A", 1, u"1.2a5"_qs, false);
    EXPECT_EQ(cell(table, 7, 1), u"1.2a5"_qs) << "the first key replaces the cell's text";
    QTest::keyClick(table, Qt::Key_Down);
    QTest::keyClick(table, Qt::Key_Up);
    table->setCurrentIndex(table->model()->index(3, 7));
    processEvents();
    EXPECT_EQ(bill(u"M1"_qs), u"0|0|0|0|0"_qs) << "moving the cursor commits nothing";
    EXPECT_EQ(cell(table, 7, 1), u"1.2a5"_qs);

    // Below the previous reading, answered No: nothing written, cells emptied, and
    // the row stands out as not being at 0.
    m_dialogs.queueMessageAnswer(ui::IdNo);
    type("SGrid_A", 2, u"150"_qs);
    EXPECT_EQ(bill(u"M2"_qs), u"0|0|0|0|0"_qs);
    EXPECT_TRUE(cell(table, 7, 2).isEmpty());
    EXPECT_TRUE(cell(table, 8, 2).isEmpty());
    EXPECT_EQ(table->currentIndex().row(), 3);

    table->setCurrentIndex(table->model()->index(1, 1));
    processEvents();
    const QImage shot = table->viewport()->grab().toImage();
    const auto colourAt = [&](int row) {
        const QRect r = table->visualRect(table->model()->index(row, 2));
        return QColor(shot.pixel(r.right() - 2, r.bottom() - 2));
    };
    EXPECT_EQ(colourAt(2), QColor(166, 202, 240)) << "an empty reading is not 0";
    EXPECT_NE(colourAt(3), QColor(166, 202, 240)) << "a row still at 0";

    // Backspace edits the typed text.
    type("SGrid_A", 3, u"99999"_qs, false);
    QTest::keyClick(table, Qt::Key_Backspace);
    QTest::keyClick(table, Qt::Key_Return);
    processEvents();
    EXPECT_EQ(bill(u"M3"_qs), u"9999|9|22.5|20|2.7"_qs);
}

// A reading is the register's as typed: above the meter's 最大示数, too large for the
// books or no whole number, it is refused with its message, nothing is stored and the
// row shows the books again; at the register it is taken. Customer meters (M3's
// register ends at 9999) and master meters (B1 reads ZB1, whose register ends at 99999).
TEST_F(VolentryTest, ReadingsAboveTheRegisterOrNoWholeNumberAreRefused)
{
    const QString masters = u"CB_2016N11_2017N02_C"_qs;
    const QString tooBig = u"水表示数太大，不能大于2147483647！"_qs;
    const QString notWhole = u"水表示数必须是整数！"_qs;
    struct Case
    {
        const char *typed; // nullptr: the cell emptied with Backspace
        QString message;   // empty: nothing said, nothing done
    };
    const auto refuse = [&](const char *gridName, int row, const Case &c,
                            const std::function<QString()> &stored, const QString &before) {
        SCOPED_TRACE(c.typed ? c.typed : "empty");
        const QString reading = cell(grid(gridName), 7, row);
        const QString volume = cell(grid(gridName), 8, row);
        m_dialogs.clear();
        if (c.typed) {
            type(gridName, row, QString::fromLatin1(c.typed));
        } else {
            type(gridName, row, u"5"_qs, false);
            QTest::keyClick(grid(gridName), Qt::Key_Backspace);
            QTest::keyClick(grid(gridName), Qt::Key_Return);
            processEvents();
        }
        EXPECT_EQ(m_dialogs.messageTexts(),
                  c.message.isEmpty() ? QStringList() : QStringList{c.message});
        EXPECT_EQ(stored(), before) << "nothing stored";
        EXPECT_EQ(cell(grid(gridName), 7, row), c.typed ? reading : QString());
        EXPECT_EQ(cell(grid(gridName), 8, row), volume);
    };

    load(kPlan, u"北区"_qs);
    const int m3 = rowOf("SGrid_A", u"M3"_qs);
    const Case customerCases[] = {
        {"10000", billing::aboveRegisterMessage(9999)}, {"2147483648", tooBig},
        {"12345678901234567", tooBig}, {"130.5", notWhole}, {nullptr, QString()},
    };
    for (const Case &c : customerCases)
        refuse("SGrid_A", m3, c, [&] { return bill(u"M3"_qs); }, u"0|0|0|0|0"_qs);
    type("SGrid_A", m3, u"9999"_qs);
    EXPECT_EQ(bill(u"M3"_qs), u"9999|9|22.5|20|2.7"_qs);

    showPage("Sheet_B");
    box("CmbBox_BA")->setCurrentIndex(0);
    click("Bt_BA");
    const int north = rowOf("SGrid_B", u"B1"_qs, 2);
    const auto master = [&] {
        return scalar(m_database.checker(),
                      u"select concat_ws('|',本期示数,抄表水量,供水总量) from %1 where 总表别名='B1'"_qs
                          .arg(masters));
    };
    const QString unread = master();
    const Case masterCases[] = {
        {"100000", billing::aboveRegisterMessage(99999)}, {"2147483648", tooBig},
        {"1.5", notWhole},
    };
    for (const Case &c : masterCases)
        refuse("SGrid_B", north, c, master, unread);
    type("SGrid_B", north, u"99999"_qs);
    EXPECT_EQ(master(), u"99999.00|98999.00|99002.00"_qs);
}

TEST_F(VolentryTest, LockedGroupsRefuseLoadingAndEntry)
{
    db::Connection &c = m_database.checker();
    exec(c, u"update J_抄表计划 set 加锁总表='A10&' where 计划名称='%1'"_qs.arg(kPlan));
    box("CmbBox_AA")->setCurrentText(kPlan);
    load(kPlan, u"A10"_qs);
    EXPECT_EQ(m_dialogs.lastMessage(), billing::groupLockedMessage());
    load(kPlan, u"A1"_qs);
    EXPECT_EQ(cell(grid("SGrid_A"), 1, 1), u"M8"_qs) << "A1 is not the entry A10";

    // Locking a group with unread meters asks first; No leaves the list as it was and
    // shows the unread meters only.
    load(kPlan, u"北区"_qs);
    type("SGrid_A", 1, u"101"_qs);
    m_dialogs.clear();
    m_dialogs.queueMessageAnswer(ui::IdNo);
    click("Bt_AC");
    EXPECT_EQ(m_dialogs.lastMessage(), u"列表中的用户本期示数未0，你确认一定要提交出票吗？"_qs);
    EXPECT_EQ(lockList(), u"A10&"_qs);
    EXPECT_EQ(gridRowCount(grid("SGrid_A")), 6);
    EXPECT_EQ(cell(grid("SGrid_A"), 1, 1), u"M2"_qs);

    m_dialogs.queueMessageAnswer(ui::IdYes);
    click("Bt_AC");
    EXPECT_EQ(m_dialogs.lastMessage(), u"该总表提交成功，请和财务联系计算后再出票!"_qs);
    EXPECT_EQ(lockList(), u"A10&北区&"_qs);

    // The list still on screen: a reading of the locked group is refused by the server.
    type("SGrid_A", 1, u"300"_qs);
    EXPECT_EQ(m_dialogs.lastMessage(), billing::groupLockedMessage());
    EXPECT_EQ(bill(u"M2"_qs), u"0|0|0|0|0"_qs);
    click("Bt_AA");
    EXPECT_EQ(m_dialogs.lastMessage(), billing::groupLockedMessage());
    m_dialogs.queueMessageAnswer(ui::IdYes);
    click("Bt_AC");
    EXPECT_EQ(m_dialogs.lastMessage(), u"该总表已经提交出票!"_qs);
    EXPECT_EQ(lockList(), u"A10&北区&"_qs);

    // Neither an empty group nor one holding the separator enters the list.
    choose(kPlan, QString());
    click("Bt_AC");
    EXPECT_EQ(m_dialogs.lastMessage(), u"请选择抄表计划名称、录入总表名称等信息!"_qs);
    choose(kPlan, u"X&Y"_qs);
    click("Bt_AC");
    EXPECT_EQ(m_dialogs.lastMessage(), u"总表名称[X&Y]中含有字符&,该总表不能提交出票!"_qs);
    EXPECT_EQ(lockList(), u"A10&北区&"_qs);

    // A submitted plan takes no reading, though its list is still on screen.
    load(kPlan, u"南区"_qs);
    exec(c, u"update J_抄表计划 set 计划状态='完成' where 计划名称='%1'"_qs.arg(kPlan));
    type("SGrid_A", 1, u"8"_qs);
    EXPECT_EQ(m_dialogs.lastMessage(), billing::planClosedMessage());
    EXPECT_EQ(bill(u"M7"_qs), u"0|0|0|0|0"_qs);
}

TEST_F(VolentryTest, ABilledMeterTakesNoReading)
{
    // Billed before its group was locked: M2 by a correction (open bill), M3 collected
    // since (the open bill gone, the row marked paid).
    db::Connection &c = m_database.checker();
    exec(c, u"insert into K_欠费用户(用户编号,水表编号,抄表计划,收费与否) "
            "values('U2','M2','%1','未收')"_qs.arg(kPlan));
    exec(c, u"update %1 set 收费与否='已收' where 水表编号='M3'"_qs.arg(kBills));
    load(kPlan, u"北区"_qs);
    for (const QString &meter : {u"M2"_qs, u"M3"_qs}) {
        SCOPED_TRACE(meter.toStdString());
        m_dialogs.clear();
        type("SGrid_A", rowOf("SGrid_A", meter), u"9995"_qs);
        EXPECT_EQ(m_dialogs.lastMessage(), billing::alreadyBilledMessage());
        EXPECT_EQ(bill(meter), u"0|0|0|0|0"_qs);
    }
}

TEST_F(VolentryTest, TwoWorkstationsLockingGroupsOfOnePlanKeepBoth)
{
    QWidget *first = m_page;
    QWidget *second = m_host.open(&m_database.connection(), u"admin"_qs);
    for (QWidget *page : {first, second})
        widget<QComboBox>(page, u"CmbBox_AA"_qs)->setCurrentText(kPlan);
    exec(m_database.checker(), u"update %1 set 本期示数=1"_qs.arg(kBills));
    const auto lock = [&](QWidget *page, const QString &group) {
        widget<QComboBox>(page, u"CmbBox_AB"_qs)->setCurrentText(group);
        widget<QPushButton>(page, u"Bt_AC"_qs)->click();
        processEvents();
    };
    lock(first, u"北区"_qs);
    lock(second, u"南区"_qs);
    EXPECT_EQ(lockList(), u"北区&南区&"_qs);
    lock(first, u"A1"_qs);
    EXPECT_EQ(lockList(), u"北区&南区&A1&"_qs);

    // The second workstation's copy of the list does not hold 北区 yet: its lock is not
    // reported as its own success, and the copy is renewed so the group no longer loads.
    m_dialogs.clear();
    lock(second, u"北区"_qs);
    EXPECT_EQ(m_dialogs.messageTexts(), QStringList{u"该总表已经提交出票!"_qs});
    EXPECT_EQ(lockList(), u"北区&南区&A1&"_qs);
    m_dialogs.clear();
    lock(second, u"A1"_qs);
    EXPECT_EQ(m_dialogs.messageTexts(), QStringList{u"该总表已经提交出票!"_qs})
        << "refused on the renewed copy";
}

// A reading that fails says in Chinese why and what to do, and the row shows the books
// again: nothing typed stays on screen as if it had been saved.
TEST_F(VolentryTest, FailedReadingsAreExplainedAndTheRowShowsTheBooks)
{
    load(kPlan, u"北区"_qs);
    ASSERT_EQ(rowOf("SGrid_A", u"M1"_qs), 1);

    // A settlement of the plan on another workstation holds the plan row: the reading
    // is refused within a second instead of freezing the grid until a time-out.
    auto other = connect(m_database.name());
    exec(*other, u"start transaction"_qs);
    exec(*other, u"select 计划状态 from J_抄表计划 where 计划名称='%1' for update"_qs.arg(kPlan));
    m_dialogs.clear();
    type("SGrid_A", 2, u"210"_qs);
    EXPECT_EQ(m_dialogs.messageTexts(), QStringList{guard::lockConflictMessage()});
    EXPECT_EQ(cell(grid("SGrid_A"), 7, 2), u"0"_qs);
    exec(*other, u"rollback"_qs);
    m_dialogs.clear();
    type("SGrid_A", 2, u"210"_qs);
    EXPECT_TRUE(m_dialogs.messages().isEmpty());
    EXPECT_EQ(bill(u"M2"_qs), u"210|10|25|20|3"_qs);

    // The server drops the session: the clerk is told the connection is gone and
    // that nothing was saved; the next reading connects anew and is saved.
    const QString session = scalar(m_database.connection(), u"select connection_id()"_qs);
    exec(m_database.checker(), u"kill connection "_qs + session);
    m_dialogs.clear();
    type("SGrid_A", 5, u"20"_qs);
    ASSERT_EQ(m_dialogs.messages().size(), 1);
    EXPECT_TRUE(m_dialogs.lastMessage().contains(u"连接已经断开"_qs))
        << m_dialogs.lastMessage().toStdString();
    EXPECT_TRUE(m_dialogs.lastMessage().contains(u"没有保存"_qs));
    EXPECT_EQ(cell(grid("SGrid_A"), 7, 5), u"0"_qs);
    EXPECT_EQ(bill(u"M5"_qs), u"0|0|0|0|0"_qs);
    m_dialogs.clear();
    type("SGrid_A", 5, u"20"_qs);
    EXPECT_TRUE(m_dialogs.messages().isEmpty());
    EXPECT_EQ(bill(u"M5"_qs), u"20|10|40|20|4.8"_qs);
}

TEST_F(VolentryTest, QuotesInPlanAndGroupStayLiteralsAndTheLoadedPlanIsWritten)
{
    db::Connection &c = m_database.checker();
    ASSERT_TRUE(makePlan(c, u"2017N03_2017N03"_qs, {u"南区"_qs}, 3, 3));
    load(kPlan, u"O'Brien'); drop table J_抄表计划; --"_qs);
    EXPECT_EQ(gridRowCount(grid("SGrid_A")), 2);
    EXPECT_TRUE(cell(grid("SGrid_A"), 1, 1).isEmpty()) << "no such group: one blank row";
    m_dialogs.clear();
    load(u"2017N01_2017N01' or '1'='1"_qs, u"南区"_qs);
    EXPECT_EQ(m_dialogs.messageTexts(),
              QStringList{u"抄表计划[2017N01_2017N01' or '1'='1]不存在或者它的数据表已经丢失,请重新选择!"_qs});
    EXPECT_EQ(scalar(c, u"select count(*) from J_抄表计划"_qs), u"2"_qs);

    // The list of one plan stays that plan's, whatever the box says later.
    load(kPlan, u"南区"_qs);
    box("CmbBox_AA")->setCurrentText(u"2017N03_2017N03"_qs);
    type("SGrid_A", 1, u"9"_qs);
    EXPECT_EQ(bill(u"M7"_qs), u"9|9|22.5|20|2.7"_qs);
    EXPECT_EQ(scalar(c, u"select 本期示数 from CB_2017N03_2017N03_A"_qs), u"0"_qs);
}

// Only first-level master meters enter a plan: a plan whose groups have none has an
// empty master-meter list, and says why.
TEST_F(VolentryTest, AnEmptyMasterListSaysThatThePlanHasNoFirstLevelMaster)
{
    db::Connection &c = m_database.checker();
    addMasters(c, {{u"西区"_qs, u"X1"_qs, u"钱工"_qs, u"水井总表"_qs}});
    addAccounts(c, {account(u"M30"_qs, u"西区"_qs, u"居民"_qs, u"0"_qs, 1)});
    ASSERT_TRUE(makePlan(c, u"2017N03_2017N03"_qs, {u"西区"_qs}, 3, 3));
    m_host.tabs()->clear();
    m_page = m_host.open(&m_database.connection(), u"admin"_qs);
    showPage("Sheet_B");
    box("CmbBox_BA")->setCurrentIndex(box("CmbBox_BA")->findText(u"2017N03_2017N03"_qs));
    m_dialogs.clear();
    click("Bt_BA");
    EXPECT_EQ(m_dialogs.messageTexts(), QStringList{u"抄表计划[2017N03_2017N03]所抄的总表中没有一级总表，总表水量录入中没有可以列出的总表：只有总表性质为“一级总表”的总表在生成抄表计划时进入总表水量录入。"_qs});
    EXPECT_EQ(gridRowCount(grid("SGrid_B")), 2);

    // A plan with first-level master meters lists them without a word.
    box("CmbBox_BA")->setCurrentIndex(box("CmbBox_BA")->findText(kPlan));
    m_dialogs.clear();
    click("Bt_BA");
    EXPECT_TRUE(m_dialogs.messages().isEmpty());
    EXPECT_EQ(gridRowCount(grid("SGrid_B")), 5);
}

TEST_F(VolentryTest, MasterReadingsGiveSupplyTotalsAndExportNamesTheFile)
{
    const QString masters = u"CB_2016N11_2017N02_C"_qs;
    showPage("Sheet_B");
    EXPECT_EQ(grid("SGrid_B")->model()->columnCount(), 11);
    EXPECT_EQ(cell(grid("SGrid_B"), 10, 0), u"供水总量"_qs);
    click("Bt_BA");
    EXPECT_TRUE(m_dialogs.messages().isEmpty()) << "no plan picked: nothing happens";

    box("CmbBox_BA")->setCurrentIndex(0);
    click("Bt_BA");
    ASSERT_EQ(gridRowCount(grid("SGrid_B")), 5);
    const int north = rowOf("SGrid_B", u"B1"_qs, 2);
    type("SGrid_B", north, u"1100"_qs);
    EXPECT_EQ(rows(m_database.checker(),
                   u"select 本期示数,抄表水量,供水总量 from %1 where 总表别名='B1'"_qs.arg(masters)),
              QStringList{u"1100|100|103"_qs});
    EXPECT_EQ(cell(grid("SGrid_B"), 10, north), u"103"_qs);

    // A roll-over of a master meter counts from its own 最大示数; one without a known
    // 最大示数 is refused.
    type("SGrid_B", north, u"900"_qs);
    EXPECT_EQ(scalar(m_database.checker(),
                     u"select 抄表水量 from %1 where 总表别名='B1'"_qs.arg(masters)),
              u"99899"_qs);
    const int south = rowOf("SGrid_B", u"N1"_qs, 2);
    type("SGrid_B", south, u"400"_qs);
    EXPECT_EQ(m_dialogs.lastMessage(), billing::noLargestReadingMessage());

    // 总表抄表列表: a name without an extension gets .xls, and every export .txt.
    const QString folder = m_folder.path();
    m_dialogs.queueFileName(folder + u"/a"_qs);
    click("Bt_BC");
    EXPECT_TRUE(QFile::exists(folder + u"/a.xls.txt"_qs));
    m_dialogs.queueFileName(folder + u"/b.csv"_qs);
    click("Bt_BC");
    EXPECT_TRUE(QFile::exists(folder + u"/b.csv.txt"_qs));
    EXPECT_EQ(m_dialogs.lastMessage(), u"信息导出成功！"_qs);
    m_dialogs.queueFileName(folder + u"/c"_qs);
    showPage("Sheet_A");
    click("Bt_AB");
    EXPECT_TRUE(QFile::exists(folder + u"/c.txt"_qs));
    EXPECT_EQ(m_dialogs.fileDialogCaptions(), QStringList(3, u"保存文件"_qs));
}

} // namespace
