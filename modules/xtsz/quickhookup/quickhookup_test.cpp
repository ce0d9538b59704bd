// The one-step installation: the lists and numbers of the page, the save batch and
// what it writes, the checks before it, and what another workstation may have taken
// meanwhile.

#include "tests/support/testsupport.h"

#include "runtime/U_subsoft.h"

#include <QComboBox>
#include <QDate>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollBar>
#include <QTableView>
#include <QTest>

#include <gtest/gtest.h>

using namespace testsupport;

namespace {

// Fixed once at program start, in the yyyy/MM/dd form in which dates come back from the tables, so
// typed and expected dates compare as plain text.
const QString kToday = QDate::currentDate().toString(QStringLiteral("yyyy/MM/dd"));
// The date fields of the page. Opening sets them to today, a successful save empties them, and
// fillDates() writes them again.
const char *const kDateEdits[] = {"DtEdit_AA", "DtEdit_BAA", "DtEdit_CAA", "DtEdit_DAA",
                                  "DtEdit_EAA"};

// GoogleTest builds a new fixture for each test, so no rows or numbers carry over. A test first
// arranges its rows, then calls open(), which sets the page that edit(), box(), set() and save()
// look into. Results are read back through checker(), a connection other than the page's own.
class QuickhookupTest : public ::testing::Test
{
protected:
    // Leaves two meters in stock (SB001 with an initial reading of 5, SB002 with 0) and one in
    // use, plus two accounts in 东区 and none in 西区. The counts expected below follow from these
    // rows.
    void SetUp() override
    {
        // The opening fee is updated, not inserted, so its row must already exist in the new
        // database.
        for (const char *sql : {
                 "insert into B_用水性质 (用水性质) values ('居民'),('商业')",
                 "insert into D_总表信息 (总表名称, 总表别名) values ('东区','东区1'),('东区','东区2'),"
                 "('西区','西区1')",
                 "insert into B_操作用户 (序号, 用户名) values (2, '收费员甲')",
                 "update T_开户费用 set 开户费用=100",
                 "insert into E_水表信息 (水表编号, 初始示数, 水表状态) values ('SB001',5,'正品'),"
                 "('SB002',0,'正品'),('SB009',0,'在用')",
                 "insert into E_水表型号 (水表型号) values ('DN15'),('DN20')",
                 // Another customer of 东区 whose account has no plan yet, and a closed one.
                 "insert into H_用户信息 (用户编号, 户主姓名, 本组序号) values ('900001','老客户',1)",
                 "insert into G_抄表信息 (水表编号, 用户编号, 所属总表, 水表示数, 累积欠费, 抄表状态) "
                 "values ('OLD1','900001','东区',77,12.5,'暂停'),('OLD2','900002','东区',3,0,'销户')",
             })
            exec(conn(), QString::fromUtf8(sql));
    }

    // The connection handed to the page. Rows the page needs at opening go in before open().
    db::MariaDbConnection &conn() { return database.connection(); }
    // A second session: it plays the other workstation and reads what the page's saves left in the
    // tables.
    db::MariaDbConnection &checker() { return database.checker(); }

    // Returns nothing because the ASSERT macros need a void function; the result is left in page.
    // It may be called twice in one test, and page then points to the newer page.
    void open()
    {
        ASSERT_TRUE(host.load(QStringLiteral("xtsz/quickhookup.so")));
        page = host.open(&conn(), QStringLiteral("admin"));
        ASSERT_NE(edit("Edit_AA"), nullptr);
    }

    QLineEdit *edit(const char *name) { return widget<QLineEdit>(page, QLatin1String(name)); }
    // set() relies on a null result here when the name does not belong to a combo box.
    QComboBox *box(const char *name) { return widget<QComboBox>(page, QLatin1String(name)); }
    // Enters text into either kind of control. Combo boxes get it as typed text, so a value need
    // not be in the list, which lets the tests enter blanks or a meter that is gone.
    void set(const char *name, const QString &text)
    {
        if (QComboBox *combo = box(name))
            combo->setEditText(text);
        else
            edit(name)->setText(text);
        // Lets the page react before the next entry, for instance with the suggested place after a
        // group is chosen.
        processEvents();
    }
    // Presses the save button and handles pending events, so that the page's messages can then be
    // read from responder.
    void save()
    {
        widget<QPushButton>(page, QStringLiteral("Bt_AAA"))->click();
        processEvents();
    }

    // Every entry a save needs (the dates stand at today from the opening).
    void fillCustomer(const QString &meter)
    {
        set("Edit_AC", QStringLiteral(" 王小二 "));
        set("Edit_AD", QStringLiteral("王二"));
        set("Edit_AE", QStringLiteral("13800000000"));
        set("Edit_AF", QStringLiteral("东区3栋"));
        set("Edit_AG", QStringLiteral("DL001"));
        set("CmbBox_AA", QStringLiteral("居民"));
        set("CmbBox_AB", QStringLiteral("用水量*用水单价"));
        set("CmbBox_BAA", QStringLiteral("东区"));
        set("CmbBox_BAB", QStringLiteral("DN15"));
        set("CmbBox_BAC", QStringLiteral("同意"));
        set("CmbBox_BAD", QStringLiteral("admin"));
        set("Edit_CAE", QStringLiteral("50"));
        set("Edit_CAF", QStringLiteral("30"));
        set("Edit_CAG", QStringLiteral("200"));
        set("CmbBox_CAA", QStringLiteral("收费员甲"));
        set("CmbBox_DAA", meter);
        set("CmbBox_DAB", QStringLiteral("admin"));
        set("CmbBox_EAA", QStringLiteral("admin"));
    }

    // fillCustomer() leaves the dates alone, so this is needed for another customer on the same
    // page after a successful save, or after a test has spoilt a date.
    void fillDates(const QString &date)
    {
        for (const char *name : kDateEdits)
            set(name, date);
    }

    // What a save writes, to show that a refused one wrote nothing.
    QStringList written()
    {
        // One row: five counts, then the meter states in order of meter number, 正品,正品,在用 after
        // SetUp. The states are included because a save changes a meter without adding a row for
        // it. The journal must exist, since its rows are counted too.
        return rows(checker(),
                    QStringLiteral("select (select count(*) from F_报装申请), (select count(*) from "
                                   "H_用户信息), (select count(*) from G_抄表信息), (select count(*) "
                                   "from E_预存水费), (select count(*) from %1), (select "
                                   "group_concat(水表状态 order by 水表编号) from E_水表信息)")
                        .arg(YearTableName()));
    }

    // The order number contains the customer number (XZ-100001-1 for 100001), so the two are
    // compared together and must advance together.
    QString numbersShown() { return edit("Edit_AA")->text() + u'/' + edit("Edit_AB")->text(); }

    // Members are destroyed in reverse order, so the host goes before the database whose
    // connection its page was given.
    TestDatabase database;
    ProgramFolder folder;
    DialogResponder responder;
    ModuleHost host;
    // Null until open() has run; the fixture does not delete it.
    QWidget *page = nullptr;
};

TEST_F(QuickhookupTest, OpeningFillsTheListsTheFeeAndTheFirstNumbers)
{
    open();
    // The existing customers 900001 and 900002 do not push the numbering up: it starts from
    // 100001.
    EXPECT_EQ(numbersShown(), QStringLiteral("XZ-100001-1/100001"));
    EXPECT_EQ(edit("Edit_CAD")->text(), QStringLiteral("100"));
    EXPECT_EQ(edit("Edit_BAE")->text(), QStringLiteral("0"));
    // 东区 has two rows and 西区 one, so three items show that rows with the same name are not merged.
    EXPECT_EQ(box("CmbBox_BAA")->count(), 3) << "one item per master meter";
    EXPECT_EQ(box("CmbBox_BAB")->count(), 2);
    QComboBox *meters = box("CmbBox_DAA");
    // SB009 is in use and must not be offered.
    ASSERT_EQ(meters->count(), 2);
    EXPECT_EQ(meters->itemText(0), QStringLiteral("SB001"));
    EXPECT_EQ(meters->itemText(1), QStringLiteral("SB002"));
    // One user comes from SetUp, the other is already in the new database. The text stays empty so
    // that nobody is entered as responsible without being chosen.
    for (const char *name : {"CmbBox_BAD", "CmbBox_CAA", "CmbBox_DAB", "CmbBox_EAA"}) {
        SCOPED_TRACE(name);
        EXPECT_EQ(box(name)->count(), 2);
        EXPECT_GE(box(name)->findText(QStringLiteral("收费员甲")), 0);
        EXPECT_TRUE(box(name)->currentText().isEmpty());
    }
    EXPECT_TRUE(edit("Edit_BAD")->text().isEmpty()) << "no group chosen, nothing suggested";
    for (const char *name : kDateEdits)
        EXPECT_EQ(edit(name)->text(), kToday) << name;
}

// The suggestion is the number of accounts in the group plus one: 东区 has two, giving 3, and 西区
// none, giving 1.
TEST_F(QuickhookupTest, ChoosingAGroupSuggestsThePlaceAfterItsAccounts)
{
    open();
    set("CmbBox_BAA", QStringLiteral("东区"));
    // One of the two accounts is 暂停 and the other 销户; leaving out either would give 2.
    EXPECT_EQ(edit("Edit_BAD")->text(), QStringLiteral("3")) << "accounts of every state count";
    set("CmbBox_BAA", QString());
    // Emptying the group neither clears nor recalculates the place suggested before.
    EXPECT_EQ(edit("Edit_BAD")->text(), QStringLiteral("3"));
    set("CmbBox_BAA", QStringLiteral("西区"));
    EXPECT_EQ(edit("Edit_BAD")->text(), QStringLiteral("1"));
}

TEST_F(QuickhookupTest, SaveWritesTheWholeInstallationAndPreparesTheNextCustomer)
{
    open();
    // The place is typed after this call, because choosing 东区 in it writes the suggestion 3 into
    // Edit_BAD. The 7 differs from 3, so the rows below show that the typed value is the one
    // stored.
    fillCustomer(QStringLiteral("SB001"));
    set("Edit_BAD", QStringLiteral("7"));
    set("Edit_BAE", QStringLiteral("4"));
    save();
    ASSERT_EQ(responder.messageTexts(), QStringList({"客户信息已经成功保存！"}));

    // The account stores the reading month as a plain number without a leading zero, so March is
    // 3.
    const QString month = QString::number(QDate::currentDate().month());
    // The name was entered with blanks around it and is stored without them. The opening fee of
    // 100 comes from the page, not from fillCustomer().
    EXPECT_EQ(rows(checker(), QStringLiteral("select 传票号,用户编号,申请户主,所属总表,本组序号,最小需量,"
                                             "开户费用,预收费用,收费人员,水表编号,传票状态,申请日期 "
                                             "from F_报装申请")),
              QStringList({"XZ-100001-1|100001|王小二|东区|7|4|100|200|收费员甲|SB001|已归档|" + kToday}));
    // The journal records the full 200 received, not what is left after the fees.
    EXPECT_EQ(rows(checker(), QStringLiteral("select 类型,用户编号,户主姓名,收费人,收款金额,收费方式,"
                                             "结算方式,收费类型,备注,收款交接 from %1")
                                  .arg(YearTableName())),
              QStringList({"已收|100001|王小二|收费员甲|200|坐收|现金|新装|新装XZ-100001-1|"}));
    EXPECT_EQ(rows(checker(), QStringLiteral("select 水表编号,水表状态 from E_水表信息 order by 水表编号")),
              QStringList({"SB001|在用", "SB002|正品", "SB009|在用"}));
    // The reading of 5 is the initial reading of SB001, carried over to the new account.
    EXPECT_EQ(rows(checker(), QStringLiteral("select 用水性质,最小需量,所属总表,收费模式,抄表计划,水表示数,"
                                             "抄表时间,贴补水量,累积欠费,抄表状态 from G_抄表信息 "
                                             "where 水表编号='SB001'")),
              QStringList({"居民|4|东区|用水量*用水单价|New|5|" + month + "|0|0|正常"}))
        << "a reading plan takes accounts in the state 正常";
    EXPECT_EQ(rows(checker(), QStringLiteral("select 抄表计划,水表示数,累积欠费,抄表状态 from G_抄表信息 "
                                             "where 水表编号='OLD1'")),
              QStringList({"|77|12.5|暂停"}))
        << "another customer's account without a plan is left alone";
    EXPECT_EQ(rows(checker(), QStringLiteral("select 户主姓名,联系人,本组序号,供电户号,安装日期 "
                                             "from H_用户信息 where 用户编号='100001'")),
              QStringList({"王小二|王二|7|DL001|" + kToday}));
    // The balance is the advance less the three fees: 200 - (100 + 50 + 30) = 20.
    EXPECT_EQ(rows(checker(), QStringLiteral("select 用户编号,水表编号,预存金额 from E_预存水费")),
              QStringList({"100001|SB001|20"}));

    // Ready for the next customer: only the numbers and the fee stay.
    EXPECT_EQ(numbersShown(), QStringLiteral("XZ-100002-1/100002"));
    EXPECT_EQ(edit("Edit_CAD")->text(), QStringLiteral("100"));
    for (const char *name : {"Edit_AC", "Edit_AG", "Edit_BAD", "Edit_BAE", "Edit_CAG", "Edit_EAF"})
        EXPECT_TRUE(edit(name)->text().isEmpty()) << name;
    // A date field without a date may still show its separators, so these are removed before the
    // test for emptiness.
    for (const char *name : {"DtEdit_AA", "DtEdit_BAA", "DtEdit_EAA"})
        EXPECT_TRUE(edit(name)->text().remove(u'/').trimmed().isEmpty()) << name;
    for (const char *name : {"CmbBox_AA", "CmbBox_BAA", "CmbBox_CAA", "CmbBox_DAA"})
        EXPECT_TRUE(box(name)->currentText().isEmpty()) << name;
    // The meter just installed is no longer offered.
    QComboBox *meters = box("CmbBox_DAA");
    ASSERT_EQ(meters->count(), 1);
    EXPECT_EQ(meters->itemText(0), QStringLiteral("SB002"));

    // The second customer leaves the whole numbers empty: they are stored as 0.
    fillCustomer(QStringLiteral("SB002"));
    set("Edit_BAD", QString());
    // The save before this one emptied the dates, and a save without them is refused.
    fillDates(kToday);
    save();
    // Edit_BAD was emptied after the group had filled it, and Edit_BAE is still empty from the
    // clearing after the first save.
    EXPECT_EQ(rows(checker(), QStringLiteral("select 本组序号,最小需量 from F_报装申请 where 用户编号='100002'")),
              QStringList({"0|0"}));
    EXPECT_EQ(numbersShown(), QStringLiteral("XZ-100003-1/100003"));
}

TEST_F(QuickhookupTest, EntriesAreCheckedBeforeAnythingIsWritten)
{
    open();
    const QStringList before = written();
    const QDate today = QDate::currentDate();
    // On 31 December tomorrow lies in the next year as well, yet the message about a future date
    // is expected, so that check has to come before the one on the year.
    const QByteArray tomorrow = today.addDays(1).toString(QStringLiteral("yyyy/MM/dd")).toUtf8();
    // The last day of the previous year is never in the future, so only the check on the year can
    // refuse it. These byte arrays must outlive the table below, which keeps bare pointers into
    // them.
    const QByteArray lastYear = QDate(today.year() - 1, 12, 31).toString(QStringLiteral("yyyy/MM/dd")).toUtf8();
    const QByteArray otherYear = QStringLiteral("缴费日期必须在%1年内：收款记录写在%1年的收费流水中！")
                                     .arg(today.year())
                                     .toUtf8();
    // Each row spoils one field of an otherwise complete entry, so the message shows which check
    // refused it. The negative fees matter for the balance: a material fee of -1000 would credit
    // 200 - (100 - 1000 + 30) = 1070 for 200 received.
    const struct
    {
        const char *field;
        const char *value;
        const char *message;
    } cases[] = {
        {"DtEdit_CAA", tomorrow.constData(), "缴费日期不能晚于今天！"},
        {"DtEdit_CAA", lastYear.constData(), otherYear.constData()},
        {"CmbBox_AA", "", "请选择用水性质！"},
        {"CmbBox_AB", " ", "请选择收费模式！"},
        {"CmbBox_DAA", "", "请选择水表编号！"},
        {"CmbBox_BAA", " ", "请选择所属总表！"},
        {"Edit_CAE", "", "材料费用必须是数字！"},
        {"Edit_CAG", "两百", "预收费用必须是数字！"},
        // The journal holds whole yuan; the server would round 100.50 to 101.
        {"Edit_CAG", "100.50", "预收费用必须是整元金额（不能有角分）！"},
        {"Edit_CAG", "0.01", "预收费用必须是整元金额（不能有角分）！"},
        // Text the code page cannot hold never reaches the server.
        {"Edit_AC", "王😀",
         "输入的文字中有字符“😀”（U+1F600），系统的代码页（GBK）不能保存它，请删除或改写后重试！"},
        {"Edit_EAF", "€100",
         "输入的文字中有字符“€”（U+20AC），系统的代码页（GBK）不能保存它，请删除或改写后重试！"},
        {"Edit_BAD", "1.5", "本组序号必须是整数！"},
        {"Edit_BAE", "x", "最小需量必须是整数！"},
        // A negative fee would leave a prepaid balance nobody paid.
        {"Edit_CAE", "-1000", "材料费用不能是负数！"},
        {"Edit_CAF", "-1", "其他费用不能是负数！"},
        {"Edit_CAG", "-100", "预收费用不能是负数！"},
        {"Edit_BAD", "-7", "本组序号不能是负数！"},
        {"Edit_BAE", "-4", "最小需量不能是负数！"},
        // numeric(18,2) holds 16 digits before the point.
        {"Edit_CAE", "12345678901234567", "材料费用必须是数字，最多两位小数！"},
        {"DtEdit_BAA", "", "请输入正确的勘查时间！"},
        {"DtEdit_CAA", "20240231", "请输入正确的缴费日期！"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.field);
        // Restores the field the previous row spoilt. Edit_EAF is not among the fields refilled,
        // so its “€100” stays on the page for the later rows; these still expect their own
        // messages, so the checks they exercise must come before the one on the code page.
        fillCustomer(QStringLiteral("SB001"));
        fillDates(kToday);
        set("Edit_BAD", QStringLiteral("3"));
        set("Edit_BAE", QStringLiteral("0"));
        set(c.field, QString::fromUtf8(c.value));
        // Messages accumulate, so without this the list would still hold those of earlier rows.
        responder.clear();
        save();
        EXPECT_EQ(responder.messageTexts(), QStringList({QString::fromUtf8(c.message)}));
        EXPECT_EQ(written(), before);
        // A refused save does not use up the number.
        EXPECT_EQ(numbersShown(), QStringLiteral("XZ-100001-1/100001"));
    }
}

// A session open across New Year: the first payment of the year makes the journal.
TEST_F(QuickhookupTest, ThePaymentMakesTheYearsJournalWhenItIsMissing)
{
    // With the table gone, written() would fail in its count of journal rows, so this test reads
    // the new rows directly.
    exec(checker(), QStringLiteral("drop table ") + YearTableName());
    open();
    // Enters an advance of 200, which the next line replaces with 201 so that the amount differs
    // from the other tests.
    fillCustomer(QStringLiteral("SB001"));
    set("Edit_CAG", QStringLiteral("201"));
    save();
    ASSERT_EQ(responder.messageTexts(), QStringList({"客户信息已经成功保存！"}));
    EXPECT_EQ(rows(checker(), QStringLiteral("select 类型,户主姓名,收款金额,收款时间,备注 from %1")
                                  .arg(YearTableName())),
              QStringList({"已收|王小二|201|" + kToday + "|新装XZ-100001-1"}));
    // 201 - (100 + 50 + 30) = 21.
    EXPECT_EQ(scalar(checker(), QStringLiteral("select 预存金额 from E_预存水费")),
              QStringLiteral("21"));
}

// The amount received covers the fees (100 + 50 + 30 here), as at 用户新装: a shortfall
// would be a balance below zero that no bill collects. The meter's initial reading,
// which becomes the account's, lies within its register.
TEST_F(QuickhookupTest, TheAdvanceCoversTheFeesAndTheInitialReadingTheRegister)
{
    open();
    const QStringList before = written();
    const QString belowFees = QStringLiteral("预收费用必须不小于前三项费用之和！");
    // 179 is one yuan short of the fees of 180. The last row pays them exactly and is refused only
    // because the initial reading of 5 exceeds a register of 4.
    const struct
    {
        const char *advance;
        const char *register_; // 最大示数 of SB001, whose initial reading is 5
        QString message;
    } cases[] = {
        {"50", "0", belowFees},
        {"0", "0", belowFees},
        {"179", "0", belowFees},
        {"180", "4", QStringLiteral("该水表的初始示数大于它的最大示数，请先在[水表入库]的信息修改中核实该水表！")},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.advance);
        // The register changes after the page has opened, so the save cannot rely on a value read
        // at opening.
        exec(checker(), QStringLiteral("update E_水表信息 set 最大示数=%1 where 水表编号='SB001'")
                            .arg(QString::fromLatin1(c.register_)));
        fillCustomer(QStringLiteral("SB001"));
        fillDates(kToday);
        set("Edit_CAG", QString::fromLatin1(c.advance));
        responder.clear();
        save();
        EXPECT_EQ(responder.messageTexts(), QStringList{c.message});
        EXPECT_EQ(written(), before);
    }
    // The fees exactly, on a register that holds the initial reading.
    exec(checker(), QStringLiteral("update E_水表信息 set 最大示数=5 where 水表编号='SB001'"));
    // Both limits are inclusive: an advance of 180 against fees of 180, and a reading of 5 on a
    // register of 5, are accepted.
    fillCustomer(QStringLiteral("SB001"));
    fillDates(kToday);
    set("Edit_CAG", QStringLiteral("180"));
    responder.clear();
    save();
    EXPECT_EQ(responder.messageTexts(), QStringList({"客户信息已经成功保存！"}));
    // A balance of zero still gets its row.
    EXPECT_EQ(rows(checker(), QStringLiteral("select 用户编号,水表编号,预存金额 from E_预存水费")),
              QStringList({"100001|SB001|0"}));
}

TEST_F(QuickhookupTest, WithoutAnOpeningFeeNothingIsSaved)
{
    // Removed before the page opens, because the fee is shown from the opening on.
    exec(conn(), QStringLiteral("delete from T_开户费用"));
    open();
    EXPECT_TRUE(edit("Edit_CAD")->text().isEmpty());
    const QStringList before = written();
    fillCustomer(QStringLiteral("SB001"));
    save();
    EXPECT_EQ(responder.messageTexts(), QStringList({"没有设置开户费用，请先设置开户费用后再归档！"}));
    EXPECT_EQ(written(), before);
}

TEST_F(QuickhookupTest, MeterInstalledMeanwhileIsRefusedAndNothingIsWritten)
{
    open();
    // Another workstation installs SB001 after this page listed it.
    exec(checker(), QStringLiteral("update E_水表信息 set 水表状态='在用' where 水表编号='SB001'"));
    // Taken after the other workstation's update, so that its change to SB001 is not counted as
    // something this page wrote.
    const QStringList before = written();
    fillCustomer(QStringLiteral("SB001"));
    save();
    EXPECT_EQ(responder.messageTexts(),
              QStringList({"该水表已经不在库存中（可能已被其他工作站安装），请重新选择水表！"}));
    EXPECT_EQ(responder.messages().first().flags, 0) << "a plain message, not an error box";
    EXPECT_EQ(written(), before);
    // The blanks are still there: trimming applies to the texts sent, not to the field.
    EXPECT_EQ(edit("Edit_AC")->text(), QStringLiteral(" 王小二 ")) << "the page keeps its entries";
    // The list is read again: the meter taken is gone, so another can be chosen at once.
    QComboBox *meters = box("CmbBox_DAA");
    ASSERT_EQ(meters->count(), 1);
    EXPECT_EQ(meters->itemText(0), QStringLiteral("SB002"));
    // The chosen text is cleared along with the list item; otherwise the next save would send the
    // meter that is gone again.
    EXPECT_TRUE(meters->currentText().isEmpty());
    set("CmbBox_DAA", QStringLiteral("SB002"));
    responder.clear();
    // The other entries were kept, so choosing SB002 is enough for this save to succeed.
    save();
    EXPECT_EQ(responder.messageTexts(), QStringList({"客户信息已经成功保存！"}));
}

TEST_F(QuickhookupTest, NumberTakenMeanwhileIsRefusedAndTakenNumbersAreSkipped)
{
    open();
    // Another workstation's application takes 100001 while this page shows it.
    exec(checker(), QStringLiteral("insert into F_报装申请 (传票号, 用户编号, 传票状态) "
                                   "values ('XZ-100001-1','100001','勘查')"));
    // The other workstation's order is already in this count; only rows added by the refused save
    // would make a difference.
    const QStringList before = written();
    fillCustomer(QStringLiteral("SB001"));
    save();
    EXPECT_EQ(responder.messageTexts(),
              QStringList({"该用户编号已经被使用，请关闭本页面后重新打开，以取得新的用户编号！"}));
    EXPECT_EQ(written(), before);
    // The meter list is kept or rebuilt without losing a choice that is still valid, unlike in the
    // test before, where the chosen meter had left the stock.
    EXPECT_EQ(box("CmbBox_DAA")->currentText(), QStringLiteral("SB001"))
        << "a meter still in stock stays chosen";

    // Orders deleted: the count falls behind the numbers held, which are skipped.
    exec(checker(), QStringLiteral("insert into F_报装申请 (传票号, 用户编号) values "
                                   "('XZ-100002-1','100002'),('XZ-100003-1','100003')"));
    exec(checker(), QStringLiteral("insert into H_用户信息 (用户编号) values ('100004')"));
    exec(checker(), QStringLiteral("delete from F_报装申请 where 用户编号='100001'"));
    // Keeps the old pointer to prove that opening again, as the message asks, gives a new page and
    // not the one with the used number.
    QWidget *first = page;
    open();
    EXPECT_NE(page, first);
    // Two orders remain, so counting alone gives 100003. That number is held by an order and
    // 100004 by a customer without an order, so the search must look in both tables and stops at
    // 100005.
    EXPECT_EQ(numbersShown(), QStringLiteral("XZ-100005-1/100005"));
}

TEST_F(QuickhookupTest, LongPageScrollsUnderTheScrollBar)
{
    open();
    auto *panel = widget<QWidget>(page, QStringLiteral("P_Bk"));
    auto *scroll = widget<QScrollBar>(page, QStringLiteral("Scr_V"));
    QWidget *form = panel->parentWidget();
    // A height of 300 is less than the panel needs, which gives the scroll bar a range.
    form->resize(900, 300);
    processEvents();
    EXPECT_EQ(panel->y(), 0);
    EXPECT_EQ(panel->x(), 900 / 2 - panel->width() / 2);
    // The range is the hidden part of the panel: at the maximum, its lower edge meets the lower
    // edge of the form.
    ASSERT_EQ(scroll->maximum(), panel->height() - 300);
    EXPECT_EQ(scroll->singleStep(), scroll->maximum() / 6);
    scroll->setValue(120);
    // The panel moves up by the scroll value, so its position is the negative of it.
    EXPECT_EQ(panel->y(), -120);
}

// The three customer modules on one account set: categories from usetype, customers
// put on the books here, found and changed by custedit, reordered by seqadjust.
TEST_F(QuickhookupTest, CustomersPutOnTheBooksAreFoundChangedAndReordered)
{
    // Three customers are installed below, and SetUp leaves only two meters in stock.
    exec(conn(), QStringLiteral("insert into E_水表信息 (水表编号, 初始示数, 水表状态) values ('SB003',0,'正品')"));
    ModuleHost usetype;
    ASSERT_TRUE(usetype.load(QStringLiteral("xtsz/usetype.so")));
    QWidget *types = usetype.open(&conn(), QStringLiteral("admin"));
    const QStringList prices = {"居民生活", "2.5", "0.8", "0.2"};
    // The index picks the field by its last letter: 0 gives Edit_AA and 3 gives Edit_AD.
    for (int i = 0; i < prices.size(); ++i)
        widget<QLineEdit>(types, QStringLiteral("Edit_A") + QChar(u'A' + i))->setText(prices[i]);
    widget<QPushButton>(types, QStringLiteral("Bt_AB"))->click();

    open();
    // No place is typed: each save adds an account to 西区, so choosing the group suggests 1, then
    // 2, then 3.
    for (const char *meter : {"SB001", "SB002", "SB003"}) {
        fillCustomer(QString::fromLatin1(meter));
        set("CmbBox_AA", QStringLiteral("居民生活"));
        set("CmbBox_BAA", QStringLiteral("西区"));
        // From the second round on, the dates are empty after the save before.
        fillDates(kToday);
        save();
    }
    // responder is not cleared between the rounds, so the three messages stand together.
    ASSERT_EQ(responder.messageTexts(), QStringList(3, QStringLiteral("客户信息已经成功保存！")));
    // The pattern takes the numbers given out here and leaves out 900001 from SetUp.
    EXPECT_EQ(rows(checker(), QStringLiteral("select 用户编号, 本组序号 from H_用户信息 where 用户编号 "
                                             "like '1%' order by 用户编号")),
              QStringList({"100001|1", "100002|2", "100003|3"}));

    ModuleHost custedit;
    ASSERT_TRUE(custedit.load(QStringLiteral("xtsz/custedit.so")));
    QWidget *change = custedit.open(&conn(), QStringLiteral("admin"));
    widget<QComboBox>(change, QStringLiteral("CmbBox_AA"))->setEditText(QStringLiteral("所属总表"));
    widget<QLineEdit>(change, QStringLiteral("Edit_AA"))->setText(QStringLiteral("西区"));
    widget<QPushButton>(change, QStringLiteral("But_AA"))->click();
    auto *found = widget<QTableView>(change, QStringLiteral("SGrid_A"));
    // A header row and the three customers of 西区.
    ASSERT_EQ(gridRowCount(found), 4);
    EXPECT_EQ(cell(found, 8, 2), QStringLiteral("居民生活"));
    // Row 0 is the header, so row 2 is the second customer, 100002. The click goes to the
    // viewport, where an item view receives its mouse events.
    QTest::mouseClick(found->viewport(), Qt::LeftButton, {},
                      found->visualRect(found->model()->index(2, 1)).center());
    processEvents();
    widget<QLineEdit>(change, QStringLiteral("Edit_BC"))->setText(QStringLiteral("王二小"));
    widget<QPushButton>(change, QStringLiteral("Bt_BA"))->click();
    EXPECT_EQ(scalar(checker(), QStringLiteral("select 户主姓名 from H_用户信息 where 用户编号='100002'")),
              QStringLiteral("王二小"));

    ModuleHost seqadjust;
    ASSERT_TRUE(seqadjust.load(QStringLiteral("xtsz/seqadjust.so")));
    QWidget *order = seqadjust.open(&conn(), QStringLiteral("admin"));
    auto *groups = widget<QComboBox>(order, QStringLiteral("CmbBox_A"));
    groups->setCurrentIndex(groups->findText(QStringLiteral("西区")));
    widget<QPushButton>(order, QStringLiteral("Bt_A"))->click();
    auto *list = widget<QTableView>(order, QStringLiteral("SGrid_A"));
    // Row 3 is the third customer, 100003, which is to move to place 1.
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {},
                      list->visualRect(list->model()->index(3, 1)).center());
    widget<QLineEdit>(order, QStringLiteral("Edit_B"))->setText(QStringLiteral("1"));
    widget<QPushButton>(order, QStringLiteral("Bt_D"))->click();
    widget<QPushButton>(order, QStringLiteral("Bt_B"))->click();
    // 100003 now comes first, and the other two move down one place while keeping their order.
    EXPECT_EQ(rows(checker(), QStringLiteral("select 用户编号 from H_用户信息 where 用户编号 like '1%' "
                                             "order by 本组序号")),
              QStringList({"100003", "100001", "100002"}));
}

} // namespace
