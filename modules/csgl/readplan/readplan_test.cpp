// 抄表计划 through its real widgets: creating, deleting and submitting plans.
#include "tests/support/planfixture.h"
#include "tests/support/testsupport.h"

#include "runtime/billing/plantables.h"
#include "runtime/clock.h"

#include <QApplication>
#include <QComboBox>
#include <QDate>
#include <QLineEdit>
#include <QListWidget>
#include <QScopeGuard>
#include <QTabWidget>
#include <QTableView>

#include <gtest/gtest.h>

using namespace testsupport;

namespace {

// Opens the form on a small database for each test. The checker connection writes the data and
// reads the results back, so the tests see what is stored and not only what the form shows.
class ReadplanTest : public ModuleTest
{
protected:
    void SetUp() override
    {
        db::Connection &c = m_database.checker();
        addCategories(c, {{u"居民"_qs, u"2"_qs, u"0"_qs, u"0"_qs}});
        // The last value is the master meter's starting reading, to which the submission test
        // adds: B1 goes from 10 to 30 and N1 from 20 to 25, while D1 stays at 30.
        addMasters(c, {{u"北区"_qs, u"B1"_qs, u"王工"_qs, u"一级总表"_qs, u"10"_qs},
                       {u"南区"_qs, u"N1"_qs, u"李工"_qs, u"一级总表"_qs, u"20"_qs},
                       {u"东区"_qs, u"D1"_qs, u"赵工"_qs, u"一级总表"_qs, u"30"_qs}});
        // U3 is 暂停, so its meter M3 must stay out of a plan of 南区, which then holds M2 alone.
        addAccounts(c, {{u"U1"_qs, u"M1"_qs, u"北区"_qs, u"居民"_qs, u"正常"_qs, u"100"_qs},
                        {u"U2"_qs, u"M2"_qs, u"南区"_qs, u"居民"_qs, u"正常"_qs, u"200"_qs},
                        {u"U3"_qs, u"M3"_qs, u"南区"_qs, u"居民"_qs, u"暂停"_qs, u"300"_qs},
                        {u"U4"_qs, u"M4"_qs, u"东区"_qs, u"居民"_qs, u"正常"_qs, u"400"_qs}});
        // Comes after the inserts because the form reads the groups when it opens.
        openModule(QStringLiteral("csgl/readplan.so"), QStringLiteral("ReadplanFrm"));
    }

    QListWidget *list(const char *name) { return control<QListWidget>(name); }
    QComboBox *box(const char *name) { return control<QComboBox>(name); }
    QTableView *grid(const char *name) { return control<QTableView>(name); }
    QStringList entries(const char *name)
    {
        QStringList texts;
        for (int row = 0; row < list(name)->count(); ++row)
            texts << list(name)->item(row)->text();
        return texts;
    }
    // Makes the entry current, which also selects it, as 单选 and 删除 require. A failed assertion
    // leaves only this helper, not the test that called it.
    void pick(const char *listName, const QString &entry)
    {
        const auto found = list(listName)->findItems(entry, Qt::MatchExactly);
        ASSERT_EQ(found.size(), 1);
        list(listName)->setCurrentItem(found.first());
    }
    QStringList gridColumn(const char *name, int col)
    {
        QStringList texts;
        // Starts at 1: row 0 holds no plan.
        for (int row = 1; row < gridRowCount(grid(name)); ++row)
            texts << cell(grid(name), col, row);
        return texts;
    }
    // The list index is one less than the grid row. A plan that is not listed gives -1 + 1 = 0,
    // the row gridColumn leaves out.
    int gridRowOf(const char *name, const QString &plan)
    {
        return gridColumn(name, 1).indexOf(plan) + 1;
    }
    // Null once the plan's row is gone, which is how the tests recognise a deletion.
    QString planState(const QString &plan)
    {
        return scalar(m_database.checker(),
                      u"select 计划状态 from J_抄表计划 where 计划名称='%1'"_qs.arg(plan));
    }
};

TEST_F(ReadplanTest, MonthsNameThePlanAndTheChosenGroupsMakeIt)
{
    EXPECT_EQ(m_host.describe(), u"抄表计划"_qs);
    // The order is that of the database, not of the inserts, which put 南区 before 东区. It agrees
    // with pinyin: bei, dong, nan.
    EXPECT_EQ(entries("ListBox_AA"), (QStringList{u"北区"_qs, u"东区"_qs, u"南区"_qs}));

    // Nothing is chosen yet, and the missing name is reported before the date and the groups are
    // looked at.
    click("Bt_AD");
    EXPECT_EQ(m_dialogs.lastMessage(), u"选择抄表开始月份和结束月份以设置抄表计划名称!"_qs);

    // The form asks the workstation clock for the year, so the two agree as long as no test time
    // is set.
    const int year = QDate::currentDate().year();
    box("CmbBox_AB")->setCurrentText(u"02"_qs);
    EXPECT_TRUE(control("Edit_AA")->text().isEmpty()) << "one month alone names nothing";
    // 11 is greater than 02, so the plan is taken to start in the year before. Changing the start
    // to 01 below brings both months into one year.
    box("CmbBox_AA")->setCurrentText(u"11"_qs);
    EXPECT_EQ(control("Edit_AA")->text(), u"%1N11_%2N02"_qs.arg(year - 1).arg(year));
    box("CmbBox_AA")->setCurrentText(u"01"_qs);
    EXPECT_EQ(control("Edit_AA")->text(), u"%1N01_%1N02"_qs.arg(year));

    // February has no 30th, so the date check stops the creation before the groups are considered.
    control("DtEdit_AA")->setText(u"2017/02/30"_qs);
    click("Bt_AD");
    EXPECT_EQ(m_dialogs.lastMessage(), u"请输入正确的抄表日期！"_qs);
    control("DtEdit_AA")->setText(u"2017/05/20"_qs);
    // The date is valid now, and the refusal for missing groups comes from createPlan. The form
    // stays open for the next attempt.
    click("Bt_AD");
    EXPECT_EQ(m_dialogs.lastMessage(), billing::noGroupsMessage());
    click("Bt_AB");
    EXPECT_EQ(m_dialogs.lastMessage(), u"还没有从所有总表中选中总表!"_qs);
    // 南区 is chosen before 北区 on purpose: the list must keep the order of choice, and the stored
    // 抄表范围 below repeats it as "南区;北区;".
    pick("ListBox_AA", u"南区"_qs);
    click("Bt_AB");
    pick("ListBox_AA", u"北区"_qs);
    click("Bt_AB");
    EXPECT_EQ(entries("ListBox_AA"), QStringList{u"东区"_qs});
    EXPECT_EQ(entries("ListBox_AB"), (QStringList{u"南区"_qs, u"北区"_qs}));

    m_dialogs.clear();
    const int tabs = m_host.tabs()->count();
    click("Bt_AD");
    // Comparing the whole list also proves that no message about left-out meters came first.
    EXPECT_EQ(m_dialogs.messageTexts(), QStringList{u"抄表计划已经成功生成!"_qs});
    EXPECT_EQ(m_host.tabs()->count(), tabs - 1) << "the form closes after a creation";

    const QString plan = u"%1N01_%1N02"_qs.arg(year);
    db::Connection &c = m_database.checker();
    EXPECT_EQ(rows(c, u"select 抄表范围,抄表日期 from J_抄表计划"_qs),
              QStringList{u"南区;北区;|2017/05/20"_qs});
    // M1 and M2 start from their accounts' readings, 100 and 200. M3 is missing because U3 is 暂停,
    // M4 because 东区 was not chosen.
    EXPECT_EQ(rows(c, u"select 水表编号,上期示数 from CB_%1_A order by 水表编号"_qs.arg(plan)),
              (QStringList{u"M1|100"_qs, u"M2|200"_qs}));
}

TEST_F(ReadplanTest, AllMovesEveryGroupAndAnExistingPlanIsRefused)
{
    // Bears the name that months 03 and 03 will build this year, so the creation further down
    // meets an existing plan.
    ASSERT_TRUE(makePlan(m_database.checker(), u"%1N03_%1N03"_qs.arg(QDate::currentDate().year()),
                         {u"北区"_qs}, 3, 3));
    pick("ListBox_AA", u"北区"_qs);
    click("Bt_AB");
    // 北区 was moved just before, so it is no longer in ListBox_AA to be copied and ends up in
    // neither list.
    click("Bt_AA");
    EXPECT_TRUE(entries("ListBox_AA").isEmpty());
    EXPECT_EQ(entries("ListBox_AB"), (QStringList{u"东区"_qs, u"南区"_qs}))
        << "全选 replaces what was chosen before";
    pick("ListBox_AB", u"东区"_qs);
    click("Bt_AC");
    EXPECT_EQ(entries("ListBox_AB"), QStringList{u"南区"_qs});

    // Only 南区 is chosen by now, a group the existing plan does not read, so the refusal can only
    // come from the name.
    box("CmbBox_AA")->setCurrentText(u"03"_qs);
    box("CmbBox_AB")->setCurrentText(u"03"_qs);
    m_dialogs.clear();
    click("Bt_AD");
    EXPECT_EQ(m_dialogs.messageTexts(), QStringList{billing::planExistsMessage()});
    // Still the one plan made at the start: the refused creation left no row.
    EXPECT_EQ(rows(m_database.checker(), u"select count(*) from J_抄表计划"_qs),
              QStringList{u"1"_qs});
}

// 客户修改 moved M1 from 北区 to 南区 while the plan of 北区 holds it: the plan of 南区
// leaves it out and says so before its success.
TEST_F(ReadplanTest, AMeterAnotherOpenPlanHoldsIsLeftOutAndNamed)
{
    db::Connection &c = m_database.checker();
    ASSERT_TRUE(makePlan(c, u"2017N03_2017N03"_qs, {u"北区"_qs}, 3, 3));
    // Changes only the account's group. The tables of the open plan still hold M1, and that is
    // what the new plan must notice.
    exec(c, u"update G_抄表信息 set 所属总表='南区' where 水表编号='M1'"_qs);
    pick("ListBox_AA", u"南区"_qs);
    click("Bt_AB");
    box("CmbBox_AA")->setCurrentText(u"04"_qs);
    box("CmbBox_AB")->setCurrentText(u"04"_qs);
    m_dialogs.clear();
    click("Bt_AD");
    EXPECT_EQ(m_dialogs.messageTexts(),
              (QStringList{u"下列1块水表没有放进新的抄表计划:\n"
                           "水表[M1](用户编号U1)还在未提交的抄表计划[2017N03_2017N03]中\n"
                           "未提交计划中的水表在该计划提交后再进入新计划。"_qs,
                           u"抄表计划已经成功生成!"_qs}));
    const QString plan = u"%1N04_%1N04"_qs.arg(QDate::currentDate().year());
    // Of the three meters now in 南区, M1 is held by the other plan and M3 is 暂停, which leaves M2.
    EXPECT_EQ(rows(c, u"select 水表编号 from CB_%1_A"_qs.arg(plan)), QStringList{u"M2"_qs});
}

TEST_F(ReadplanTest, DeletionPageRemovesOnlyPlansStillBeingRead)
{
    db::Connection &c = m_database.checker();
    ASSERT_TRUE(makePlan(c, u"2017N01_2017N01"_qs, {u"北区"_qs}, 1, 1));
    ASSERT_TRUE(makePlan(c, u"2017N02_2017N02"_qs, {u"北区"_qs}, 2, 2));
    ASSERT_TRUE(makePlan(c, u"2017N03_2017N03"_qs, {u"南区"_qs}, 3, 3));
    // Finished plans are still listed on this page but may not be picked; the other two stay in
    // the state being read.
    exec(c, u"update J_抄表计划 set 计划状态='完成' where 计划名称='2017N01_2017N01'"_qs);
    // Gives the plans different dates, so that the list order is fixed. Characters 6 and 7 of
    // 2017N02_2017N02 are "02", which makes 2017/02/01.
    exec(c, u"update J_抄表计划 set 抄表日期=concat('2017/',substr(计划名称,6,2),'/01')"_qs);
    showPage("Sheet_B");
    EXPECT_EQ(gridColumn("SGrid_A", 1), (QStringList{u"2017N01_2017N01"_qs,
                                                      u"2017N02_2017N02"_qs,
                                                      u"2017N03_2017N03"_qs}));

    clickRow("SGrid_A", 2);
    EXPECT_EQ(control("Edit_BA")->text(), u"2017N02_2017N02"_qs);
    // The finished plan is refused, and the name picked before stays in the edit.
    clickRow("SGrid_A", 1);
    EXPECT_EQ(m_dialogs.lastMessage(), u"计划[2017N01_2017N01]和此计划有关的信息不能删除！"_qs);
    EXPECT_EQ(control("Edit_BA")->text(), u"2017N02_2017N02"_qs);

    // A cancel keeps the plan but clears its name, so the row has to be clicked again before the
    // next try.
    m_dialogs.queueMessageAnswer(2); // 取消
    click("Bt_BA");
    EXPECT_TRUE(control("Edit_BA")->text().isEmpty());
    EXPECT_FALSE(planState(u"2017N02_2017N02"_qs).isNull());

    // An open bill of the plan keeps it; the refusal comes without the question.
    exec(c, u"insert into K_欠费用户(用户编号,抄表计划,收费与否) values('U2','2017N03_2017N03','未收')"_qs);
    clickRow("SGrid_A", 3);
    m_dialogs.clear();
    click("Bt_BA");
    EXPECT_EQ(m_dialogs.messageTexts(), QStringList{billing::planBilledMessage()});
    EXPECT_FALSE(planState(u"2017N03_2017N03"_qs).isNull());

    // No answer is queued this time, and the question counts as confirmed. The plan of February
    // has no bill, so it can go.
    clickRow("SGrid_A", 2);
    m_dialogs.clear();
    click("Bt_BA");
    EXPECT_EQ(m_dialogs.messageTexts(),
              (QStringList{u"你确实需要删除计划[2017N02_2017N02]和此计划有关想的信息吗？"_qs,
                           u"计划[2017N02_2017N02]和此计划有关的信息成功删除！"_qs}));
    EXPECT_TRUE(planState(u"2017N02_2017N02"_qs).isNull());
    EXPECT_EQ(gridColumn("SGrid_A", 1),
              (QStringList{u"2017N01_2017N01"_qs, u"2017N03_2017N03"_qs}));
    // The plan's own tables must go with its row. The backslashes make the underscore literal, as
    // LIKE would otherwise take it for any character.
    EXPECT_TRUE(scalar(c, u"select count(*) from information_schema.tables where "
                          "table_schema=database() and table_name like 'cb\\_2017n02%'"_qs)
                == u"0"_qs);
}

// What keeps a plan is said before the operator is asked to confirm the deletion; what
// happens while the question is open is still caught by the batch, under its locks.
TEST_F(ReadplanTest, ADeletionIsRefusedBeforeTheQuestionAndAgainUnderLock)
{
    db::Connection &c = m_database.checker();
    // Five cases need five groups, so that each plan has one of its own. The form need not list
    // the two new ones, since makePlan writes the plans directly.
    addMasters(c, {{u"西区"_qs, u"X1"_qs, u"钱工"_qs, u"一级总表"_qs, u"0"_qs},
                   {u"中区"_qs, u"Z1"_qs, u"孙工"_qs, u"一级总表"_qs, u"0"_qs}});
    const QString question = u"你确实需要删除计划[%1]和此计划有关想的信息吗？"_qs;
    // A case sets either before or meantime. An empty meantime means that the refusal must come
    // without the question.
    struct Case
    {
        const char *label;
        QString plan;
        QString group;
        QString before;   // changed after the list was read, before the button
        QString meantime; // changed while the question is open
        QString refusal;
    };
    // The first two cases show that a bill keeps the plan whether it stands in K_欠费用户 or only as
    // collected in the plan's own table. A finished plan and a vanished one get the same message.
    // The last case passes the check before the question and is stopped by the batch.
    const Case cases[] = {
        {"an open bill", u"2017N01_2017N01"_qs, u"北区"_qs,
         u"insert into K_欠费用户(用户编号,抄表计划,收费与否) values('U1','2017N01_2017N01','未收')"_qs,
         {}, billing::planBilledMessage()},
        {"a bill collected at the counter", u"2017N02_2017N02"_qs, u"南区"_qs,
         u"update CB_2017N02_2017N02_A set 收费与否='已收',票据编号=7"_qs, {},
         billing::planBilledMessage()},
        {"submitted on another workstation", u"2017N03_2017N03"_qs, u"东区"_qs,
         u"update J_抄表计划 set 计划状态='完成' where 计划名称='2017N03_2017N03'"_qs, {},
         billing::deletionRefusedMessage()},
        {"deleted on another workstation", u"2017N04_2017N04"_qs, u"西区"_qs,
         u"delete from J_抄表计划 where 计划名称='2017N04_2017N04'"_qs, {},
         billing::deletionRefusedMessage()},
        {"billed while the question is open", u"2017N05_2017N05"_qs, u"中区"_qs, {},
         u"insert into K_欠费用户(用户编号,抄表计划,收费与否) values('U9','2017N05_2017N05','未收')"_qs,
         billing::planBilledMessage()},
    };
    // All plans are made before the page is shown, as the grid is read at that moment.
    for (const Case &k : cases)
        ASSERT_TRUE(makePlan(c, k.plan, {k.group}, 1, 1));
    showPage("Sheet_B");
    for (const Case &k : cases) {
        SCOPED_TRACE(k.label);
        // Looked up anew for each case: a refusal reads the list again, and the rows can move once
        // the fourth plan has disappeared from it.
        clickRow("SGrid_A", gridRowOf("SGrid_A", k.plan));
        ASSERT_EQ(control("Edit_BA")->text(), k.plan);
        // Runs after the row was picked, so the grid still shows the old state and only a fresh
        // look at the database can notice the change.
        if (!k.before.isEmpty())
            exec(c, k.before);
        if (!k.meantime.isEmpty())
            m_dialogs.setMessageHook([&] { exec(c, k.meantime); });
        m_dialogs.clear();
        click("Bt_BA");
        const QStringList expected = k.meantime.isEmpty()
                                         ? QStringList{k.refusal}
                                         : QStringList{question.arg(k.plan), k.refusal};
        EXPECT_EQ(m_dialogs.messageTexts(), expected);
        EXPECT_TRUE(control("Edit_BA")->text().isEmpty());
        // Three tables per plan must remain, also in the fourth case, where only the row of J_抄表计划
        // was removed. The name is put in lower case to match the pattern.
        EXPECT_EQ(scalar(c, u"select count(*) from information_schema.tables where "
                            "table_schema=database() and table_name like 'cb\\_%1\\_%'"_qs
                                .arg(k.plan.toLower())),
                  u"3"_qs)
            << "the plan's tables stay";
    }
}

// A group installed or closed since the module was opened shows on the creation page
// when it comes to the front again: from another page of the module, or from another
// tab of the main window. What was chosen stays chosen while its group is there.
TEST_F(ReadplanTest, TheGroupListsFollowTheGroupsWhenThePageIsShown)
{
    db::Connection &c = m_database.checker();
    pick("ListBox_AA", u"北区"_qs);
    click("Bt_AB");
    pick("ListBox_AA", u"东区"_qs);
    click("Bt_AB");

    // Changes the groups behind the open form: 西区 is new, and 东区, which is chosen at this point,
    // disappears.
    addMasters(c, {{u"西区"_qs, u"X1"_qs, u"钱工"_qs, u"一级总表"_qs, u"0"_qs}});
    exec(c, u"delete from D_总表信息 where 总表名称='东区'"_qs);
    // Leaving the page and coming back sends Sheet_A the show event on which it reads the groups
    // again.
    showPage("Sheet_B");
    showPage("Sheet_A");
    // 东区 is in neither list, and 北区 is not offered a second time because it is still chosen.
    EXPECT_EQ(entries("ListBox_AA"), (QStringList{u"南区"_qs, u"西区"_qs}));
    EXPECT_EQ(entries("ListBox_AB"), QStringList{u"北区"_qs});

    addMasters(c, {{u"中区"_qs, u"Z1"_qs, u"孙工"_qs, u"一级总表"_qs, u"0"_qs}});
    QTabWidget *mainTabs = m_host.tabs();
    const int moduleTab = mainTabs->currentIndex();
    // Hides the whole module and shows it again with Sheet_A still its current page, so the
    // refresh must also work without a change of page inside the form.
    mainTabs->setCurrentIndex(0);
    processEvents();
    mainTabs->setCurrentIndex(moduleTab);
    processEvents();
    EXPECT_EQ(entries("ListBox_AA"), (QStringList{u"南区"_qs, u"西区"_qs, u"中区"_qs}));
    EXPECT_EQ(entries("ListBox_AB"), QStringList{u"北区"_qs});
}

TEST_F(ReadplanTest, SubmissionPageWaitsForMasterReadingsAndSubmitsOnce)
{
    db::Connection &c = m_database.checker();
    ASSERT_TRUE(makePlan(c, u"2017N03_2017N04"_qs, {u"北区"_qs, u"南区"_qs}, 3, 4));
    ASSERT_TRUE(makePlan(c, u"2017N05_2017N05"_qs, {u"东区"_qs}, 5, 5));
    // Not 完成, so the plan stays in the list of open plans, yet it must not be picked.
    exec(c, u"update J_抄表计划 set 计划状态='已经提交' where 计划名称='2017N05_2017N05'"_qs);
    // Each user meter of the plan advances by 7, which the submission is to carry into G_抄表信息: M1
    // from 100 to 107, M2 from 200 to 207.
    exec(c, u"update CB_2017N03_2017N04_A set 本期示数=上期示数+7,抄表水量=7"_qs);
    // Only B1 gets a reading. N1 stays without one and has to hold the submission up.
    exec(c, u"update CB_2017N03_2017N04_C set 本期示数=上期示数+20,供水总量=20 "
            "where 总表别名='B1'"_qs);
    showPage("Sheet_C");
    ASSERT_EQ(gridColumn("SGrid_B", 1),
              (QStringList{u"2017N03_2017N04"_qs, u"2017N05_2017N05"_qs}));

    clickRow("SGrid_B", 2);
    EXPECT_EQ(m_dialogs.lastMessage(), u"计划[2017N05_2017N05]和此计划有关的信息已经提交！"_qs);
    EXPECT_TRUE(control("Edit_CA")->text().isEmpty());
    // The refused click left no name, so the button asks for a plan before anything else.
    click("Bt_CA");
    EXPECT_EQ(m_dialogs.lastMessage(), u"选择你需要提交的计划！"_qs);

    clickRow("SGrid_B", 1);
    m_dialogs.clear();
    click("Bt_CA");
    // The question comes first, then the notice about the missing readings, which ends the
    // attempt.
    ASSERT_EQ(m_dialogs.messages().size(), 2);
    EXPECT_EQ(m_dialogs.messages()[1].text,
              u"本期计划[2017N03_2017N04]下还有一些总表没有输入水表示数!"_qs);
    EXPECT_EQ(m_dialogs.messages()[1].caption, u"提示!"_qs);
    // State and meter reading are as before: the attempt stopped before writing anything.
    EXPECT_EQ(planState(u"2017N03_2017N04"_qs), u"录入示数"_qs);
    EXPECT_EQ(scalar(c, u"select 水表示数 from G_抄表信息 where 水表编号='M1'"_qs), u"100"_qs);

    // Supplies the last missing reading: N1 goes from 20 to 25.
    exec(c, u"update CB_2017N03_2017N04_C set 本期示数=上期示数+5,供水总量=5 "
            "where 总表别名='N1'"_qs);
    m_dialogs.clear();
    // The row is not clicked again, because the stopped attempt left the name in the edit.
    click("Bt_CA");
    EXPECT_EQ(m_dialogs.lastMessage(), u"计划[2017N03_2017N04]提交成功,该计划完全终结！"_qs);
    EXPECT_FALSE(m_dialogs.messages().last().progressShown)
        << "the success stands alone, not over the submission's \"请稍候\"";
    EXPECT_EQ(planState(u"2017N03_2017N04"_qs), u"完成"_qs);
    EXPECT_EQ(gridColumn("SGrid_B", 1), QStringList{u"2017N05_2017N05"_qs});
    EXPECT_TRUE(control("Edit_CA")->text().isEmpty());
    // M3 keeps 300 and an empty plan: it is 暂停 and was never part of the plan.
    EXPECT_EQ(rows(c, u"select 水表编号,水表示数,抄表计划 from G_抄表信息 where 水表编号 in "
                      "('M1','M2','M3') order by 水表编号"_qs),
              (QStringList{u"M1|107|2017N03_2017N04"_qs, u"M2|207|2017N03_2017N04"_qs,
                           u"M3|300|"_qs}));
    // B1 is 10 + 20 = 30 and N1 is 20 + 5 = 25. D1 belongs to the other plan and keeps its 30.
    EXPECT_EQ(rows(c, u"select 总表别名,抄表示数 from D_总表信息 order by 总表别名"_qs),
              (QStringList{u"B1|30"_qs, u"D1|30"_qs, u"N1|25"_qs}));
}

// The screen's own submission and deletion free groups for a new plan: the creation
// page offers every group again. A creation refused before it starts shows its
// refusal alone, with no progress dialog behind it.
TEST_F(ReadplanTest, SubmissionAndDeletionOfferTheGroupsAgain)
{
    db::Connection &c = m_database.checker();
    ASSERT_TRUE(makePlan(c, u"2017N03_2017N03"_qs, {u"北区"_qs}, 3, 3));
    ASSERT_TRUE(makePlan(c, u"2017N04_2017N04"_qs, {u"南区"_qs}, 4, 4));
    // Gives the plan's master meters their readings, without which the submission would stop at
    // the notice.
    exec(c, u"update CB_2017N03_2017N03_C set 本期示数=上期示数+5,供水总量=5"_qs);
    const QStringList allGroups = {u"北区"_qs, u"东区"_qs, u"南区"_qs};
    // 单选, then 全选 twice: both lists empty, as the screen keeps them.
    pick("ListBox_AA", u"北区"_qs);
    click("Bt_AB");
    click("Bt_AA");
    click("Bt_AA");
    ASSERT_TRUE(entries("ListBox_AA").isEmpty() && entries("ListBox_AB").isEmpty());

    showPage("Sheet_C");
    clickRow("SGrid_B", gridRowOf("SGrid_B", u"2017N03_2017N03"_qs));
    click("Bt_CA");
    ASSERT_EQ(planState(u"2017N03_2017N03"_qs), u"完成"_qs);
    showPage("Sheet_A");
    EXPECT_EQ(entries("ListBox_AA"), allGroups);
    EXPECT_TRUE(entries("ListBox_AB").isEmpty());

    // Moves every group to the chosen list. Merely showing the page again would keep them there,
    // so the expectations below hold only if the deletion itself resets both lists.
    click("Bt_AA");
    showPage("Sheet_B");
    clickRow("SGrid_A", gridRowOf("SGrid_A", u"2017N04_2017N04"_qs));
    click("Bt_BA");
    ASSERT_TRUE(planState(u"2017N04_2017N04"_qs).isNull());
    showPage("Sheet_A");
    EXPECT_EQ(entries("ListBox_AA"), allGroups);
    EXPECT_TRUE(entries("ListBox_AB").isEmpty());

    // Searches the visible top-level windows by object name, since the test holds no pointer to
    // the progress dialog.
    const auto progressShown = [] {
        for (QWidget *widget : QApplication::topLevelWidgets()) {
            if (widget->objectName() == u"ProgressDlg"_qs && widget->isVisible())
                return true;
        }
        return false;
    };
    struct Case
    {
        const char *label;
        QString group; // chosen for the plan; empty: none
        QString refusal;
    };
    // Holds 东区 in an open plan for the second case. Its name differs from the one months 06 and 06
    // build, so the refusal is about the group.
    ASSERT_TRUE(makePlan(c, u"2017N05_2017N05"_qs, {u"东区"_qs}, 5, 5));
    const Case cases[] = {
        {"no group chosen", QString(), billing::noGroupsMessage()},
        {"a group another open plan reads", u"东区"_qs,
         billing::groupHeldMessage(u"东区"_qs, u"2017N05_2017N05"_qs)},
    };
    box("CmbBox_AA")->setCurrentText(u"06"_qs);
    box("CmbBox_AB")->setCurrentText(u"06"_qs);
    // The refusal of the first case leaves the form open with nothing chosen, so the second case
    // asks for 东区 alone.
    for (const Case &k : cases) {
        SCOPED_TRACE(k.label);
        if (!k.group.isEmpty()) {
            pick("ListBox_AA", k.group);
            click("Bt_AB");
        }
        // Starts as true so that the test also fails if the hook never runs. The hook looks for
        // the dialog at the moment the refusal is on the screen.
        bool dialogBehind = true;
        m_dialogs.setMessageHook([&] { dialogBehind = progressShown(); });
        m_dialogs.clear();
        click("Bt_AD");
        EXPECT_EQ(m_dialogs.messageTexts(), QStringList{k.refusal});
        EXPECT_FALSE(dialogBehind);
    }
}

// The module carries its own copy of the runtime: the workstation clock set by the
// process must reach it, or a plan made on New Year's Eve would take the wrong year.
TEST_F(ReadplanTest, ThePlanNameTakesTheYearOfTheWorkstationClock)
{
    workstation::setNow(QDateTime(QDate(2031, 1, 3), QTime(9, 0)));
    // Restores the clock however the test ends, so that the set time does not leak into later
    // tests.
    const auto restore = qScopeGuard([] { workstation::setNow(QDateTime()); });
    // The start month alone builds no name; the name appears once the end month is set too. As 12
    // is greater than 01, the start falls in 2030, the year before the clock's 2031.
    box("CmbBox_AA")->setCurrentText(u"12"_qs);
    box("CmbBox_AB")->setCurrentText(u"01"_qs);
    EXPECT_EQ(control("Edit_AA")->text(), u"2030N12_2031N01"_qs);
}

} // namespace
