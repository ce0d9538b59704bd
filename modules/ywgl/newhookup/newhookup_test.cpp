// The staged installation: an order driven through its five stages and every table it
// changes, the corrections, the stage check between two workstations, the printed
// sheet, and the entries refused before anything is written.

#include "tests/support/testsupport.h"

#include "runtime/U_subsoft.h"

#include <QComboBox>
#include <QDate>
#include <QLineEdit>
#include <QProcess>
#include <QPushButton>
#include <QRegularExpression>
#include <QTabWidget>
#include <QTableView>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

#include <vector>

using namespace testsupport;

namespace {

// Fixed once at program start, in the slash format of the date fields, so typed and expected dates
// are the same text.
const QString kToday = QDate::currentDate().toString(QStringLiteral("yyyy/MM/dd"));
// Expected whenever a commit finds that the order has left the stage it was listed under, for a
// payment as well as for a survey correction.
const QString kMoved = QStringLiteral(
    "该传票已经不在列表所示的阶段（可能已被其他工作站处理），本次操作没有保存，列表已经刷新，请重新选择！");

// Each test gets a form opened on prepared master data. The helpers apply, survey, pay, construct
// and archive each take an order one stage further, so they have to be called in that order, and
// each picks the first order in its list.
class NewhookupTest : public ModuleTest
{
protected:
    void SetUp() override
    {
        // Master data the stages draw on: the opening fee of 100 is later proposed at the payment,
        // and M001's initial reading of 37 ends up as the first reading of the account. M009 is
        // already in use, so the tests can show that only stock meters are offered.
        for (const char *sql : {
                 "insert into B_用水性质 (用水性质) values ('居民')",
                 "insert into D_总表信息 (总表名称, 总表别名) values ('东区','东区1')",
                 "insert into B_操作用户 (序号, 用户名) values (2, '收费员甲')",
                 "update T_开户费用 set 开户费用=100",
                 "insert into E_水表型号 (水表型号) values ('DN15')",
                 "insert into E_水表信息 (水表编号, 初始示数, 水表状态) values ('M001',37,'正品'),"
                 "('M002',5,'正品'),('M009',0,'在用')",
             })
            exec(m_database.connection(), QString::fromUtf8(sql));
        openModule(QStringLiteral("ywgl/newhookup.so"), QStringLiteral("NewhookupFrm"));
    }

    // The test bodies read results through this connection and also use it to change rows behind
    // the form's back. The second workstation's form is opened on it too.
    db::MariaDbConnection &checker() { return m_database.checker(); }
    QStringList query(const QString &sql) { return rows(checker(), sql); }

    void show(const char *page) { showIn(control<QWidget>(page)); }

    void set(const char *name, const QString &text)
    {
        // A combo box gets its text typed in, not chosen from its list, which lets a test enter a
        // meter number the list does not offer. The box must be editable, because setEditText does
        // nothing on one that is not.
        if (auto *box = control<QComboBox>(name))
            box->setEditText(text);
        else
            control(name)->setText(text);
    }
    QString text(const char *name)
    {
        if (auto *box = control<QComboBox>(name))
            return box->currentText();
        return control(name)->text();
    }
    // Commits with the print question answered No.
    void commit(const char *button)
    {
        // The answer has to be queued before the click, because the question comes up while the
        // click is still being handled.
        m_dialogs.queueMessageAnswer(7);
        click(button);
    }

    // The column names the stage the order is waiting for, not the one just finished: 勘查 after the
    // application, 缴费 after the survey, then 施工, 归档 and finally 已归档. The query has no filter, so
    // this suits tests with a single order.
    QString stage() { return scalar(checker(), QStringLiteral("select 传票状态 from F_报装申请")); }
    QString orderId() { return scalar(checker(), QStringLiteral("select 传票ID from F_报装申请")); }

    // Files a first application with the numbers the form proposes. The apostrophe in the holder's
    // name would break any statement that pasted the text in unquoted, and the first test follows
    // that name into the journal and the customer table.
    void apply()
    {
        show("Sheet_AA");
        click("Bt_AAC");
        set("Edit_AC", QStringLiteral("O'Brien 王"));
        set("Edit_AD", QStringLiteral("王二"));
        set("Edit_AE", QStringLiteral("13800000000"));
        set("Edit_AF", QStringLiteral("东区3栋"));
        set("Edit_AG", QStringLiteral("DL001"));
        set("CmbBox_AA", QStringLiteral("居民"));
        set("CmbBox_AB", QStringLiteral("用水量*用水单价"));
        commit("Bt_AAA");
    }
    void survey()
    {
        show("Sheet_BA");
        // Row 1 is the first order in the list. The values that follow are typed after the click
        // because picking an order fills the fields.
        clickRow("SGrid_B", 1);
        set("CmbBox_BAA", QStringLiteral("东区"));
        set("Edit_BAD", QStringLiteral("7"));
        set("CmbBox_BAB", QStringLiteral("DN15"));
        set("Edit_BAE", QStringLiteral("4"));
        set("CmbBox_BAC", QStringLiteral("同意"));
        set("CmbBox_BAD", QStringLiteral("admin"));
        set("Edit_BAG", QStringLiteral("可装"));
        commit("Bt_BAB");
    }
    // The opening fee is not typed: it stays at the 100 the form proposes. With 50 and 30 the fees
    // come to 180, so the default advance of 200 leaves a balance of 20.
    void pay(const QString &advance = QStringLiteral("200"))
    {
        show("Sheet_CA");
        clickRow("SGrid_C", 1);
        set("Edit_CAE", QStringLiteral("50"));
        set("Edit_CAF", QStringLiteral("30"));
        set("Edit_CAG", advance);
        set("CmbBox_CAA", QStringLiteral("收费员甲"));
        set("DtEdit_CAA", kToday);
        commit("Bt_CAA");
    }
    // Reserves the meter for the order. The remark and the date stay as the form gives them, so
    // this also relies on neither of them stopping the commit.
    void construct(const QString &meter = QStringLiteral("M001"))
    {
        show("Sheet_DA");
        clickRow("SGrid_D", 1);
        set("CmbBox_DAA", meter);
        set("CmbBox_DAB", QStringLiteral("admin"));
        commit("Bt_DAA");
    }
    // The acceptance date is a fixed past day, which lets the first test tell 验收日期 apart from the
    // installation date, expected to be today.
    void archive()
    {
        show("Sheet_E");
        clickRow("SGrid_E", 1);
        set("CmbBox_EAA", QStringLiteral("admin"));
        set("Edit_EAE", QStringLiteral("满意"));
        set("DtEdit_EAA", QStringLiteral("2016/03/15"));
        commit("bsSkinButton1");
    }

    // Reads this year's journal only, since YearTableName is called without a date. A payment
    // booked in another year does not show up here.
    QStringList journal()
    {
        return query(QStringLiteral("select 类型,用户编号,户主姓名,收费人,结算方式,收费类型,收款金额,"
                                    "收款时间,收费方式,备注,收款交接 from %1")
                         .arg(YearTableName()));
    }
};

TEST_F(NewhookupTest, AnOrderGoesFromApplicationToArchiveAndOnTheBooks)
{
    // Proposing numbers does not use them up: apply clicks the same button again, and the order is
    // still filed under 100001.
    click("Bt_AAC");
    EXPECT_EQ(text("Edit_AA") + u'/' + text("Edit_AB"), QStringLiteral("XZ-100001-1/100001"));
    apply();
    EXPECT_EQ(stage(), QStringLiteral("勘查"));
    EXPECT_EQ(text("Edit_AA") + u'/' + text("Edit_AB"), QStringLiteral("XZ-100002-1/100002"))
        << "the next numbers are proposed at once";
    // The question is the last message of the commit, so no error or notice came after it.
    EXPECT_EQ(m_dialogs.lastMessage(), QStringLiteral("你是否需要打印报装勘察单？"));

    survey();
    EXPECT_EQ(stage(), QStringLiteral("缴费"));
    show("Sheet_CA");
    clickRow("SGrid_C", 1);
    // The fee appears when the order is picked, before anything is typed. It is the 100 that SetUp
    // stored in T_开户费用.
    EXPECT_EQ(text("Edit_CAD"), QStringLiteral("100")) << "the standard opening fee is proposed";
    pay();
    EXPECT_EQ(stage(), QStringLiteral("施工"));
    const QString id = orderId();
    // The journal holds the advance of 200 as one receipt, not the 180 of fees. Its remark joins
    // 新装 and the order id, which ties the row to the order.
    EXPECT_EQ(journal(), QStringList({"已收|100001|O'Brien 王|收费员甲|现金|新装|200|" + kToday
                                      + "|坐收|新装" + id + "|"}));

    show("Sheet_DA");
    clickRow("SGrid_D", 1);
    auto *meters = control<QComboBox>("CmbBox_DAA");
    // Asserted, not just expected, because the next check reads both items by index. M009 is
    // missing from the list as it is in use.
    ASSERT_EQ(meters->count(), 2);
    EXPECT_EQ(meters->itemText(0) + u',' + meters->itemText(1), QStringLiteral("M001,M002"));
    construct();
    // Construction copies the meter's initial reading into the order, and the meter goes from 正品
    // to 待装.
    EXPECT_EQ(query(QStringLiteral("select 传票状态,水表编号,初始示数 from F_报装申请")),
              QStringList({"归档|M001|37"}));
    EXPECT_EQ(scalar(checker(), QStringLiteral("select 水表状态 from E_水表信息 where 水表编号='M001'")),
              QStringLiteral("待装"));

    archive();
    EXPECT_EQ(query(QStringLiteral("select 传票状态,验收人员,用户评价,验收日期 from F_报装申请")),
              QStringList({"已归档|admin|满意|2016/03/15"}));
    // The account gathers values from several stages: usage and charging mode from the
    // application, minimum demand 4 and group 东区 from the survey, and meter and reading 37 from
    // the construction.
    EXPECT_EQ(query(QStringLiteral("select 水表编号,用户编号,用水性质,最小需量,所属总表,收费模式,抄表计划,"
                                   "水表示数,抄表时间,贴补水量,累积欠费,抄表状态 from G_抄表信息")),
              QStringList({"M001|100001|居民|4|东区|用水量*用水单价|New|37|3|0|0|正常"}));
    // The customer row joins the contact data of the application with the place number 7 from the
    // survey.
    EXPECT_EQ(query(QStringLiteral("select 用户编号,户主姓名,联系人,联系电话,家庭住址,本组序号,供电户号,"
                                   "安装日期 from H_用户信息")),
              QStringList({"100001|O'Brien 王|王二|13800000000|东区3栋|7|DL001|" + kToday}));
    EXPECT_EQ(query(QStringLiteral("select 水表编号,水表状态 from E_水表信息 order by 水表编号")),
              QStringList({"M001|在用", "M002|正品", "M009|在用"}));
    // 200 less 100, 50 and 30 leaves 20.
    EXPECT_EQ(query(QStringLiteral("select 用户编号,水表编号,预存金额 from E_预存水费")),
              QStringList({"100001|M001|20"}))
        << "the advance less the three fees";
    // The money was booked at the payment, so the archive must not add a second receipt.
    EXPECT_EQ(journal().size(), 1);
    // An empty list still counts two rows, so 2 means that no order is left.
    EXPECT_EQ(gridRowCount(control<QWidget>("SGrid_E")), 2) << "the archive list is empty again";
}

TEST_F(NewhookupTest, AnExtraMeterTakesTheCustomerOfTheSearch)
{
    // The search needs an existing customer, so the first order is taken through all its stages
    // and leaves 100001 on the books.
    apply();
    survey();
    pay();
    construct();
    archive();
    show("Sheet_AC");
    set("Edit_ACB", QStringLiteral("100001"));
    // Enter in the number box searches, as 查询 does.
    QTest::keyClick(control("Edit_ACB"), Qt::Key_Return);
    // An order for a further meter keeps the customer number and takes the prefix ZB in place of
    // XZ.
    EXPECT_EQ(text("Edit_ACA"), QStringLiteral("ZB-100001-1"));
    EXPECT_EQ(text("Edit_ACC"), QStringLiteral("O'Brien 王"));
    // Were the number still open to editing, the order could be filed under a customer other than
    // the one whose name is shown.
    EXPECT_TRUE(control("Edit_ACB")->isReadOnly()) << "the number found cannot be changed";
    set("CmbBox_ACA", QStringLiteral("居民"));
    set("CmbBox_ACB", QStringLiteral("基数*用水单价"));
    click("Bt_ACB");
    // The new order starts at the survey like any other, while the first one stays archived. Its
    // 供电户号 is empty, so that value is not carried over from the first order.
    EXPECT_EQ(query(QStringLiteral("select 传票号,用户编号,传票状态,供电户号 from F_报装申请 "
                                   "order by 传票ID")),
              QStringList({"XZ-100001-1|100001|已归档|DL001", "ZB-100001-1|100001|勘查|"}));
    // The commit releases the lock so that the next customer can be searched.
    EXPECT_FALSE(control("Edit_ACB")->isReadOnly());

    // Its archive adds a reading account and a balance, and keeps the customer row.
    survey();
    // The same 180 of fees applies again, so an advance of 300 leaves 120 for M002.
    pay(QStringLiteral("300"));
    construct(QStringLiteral("M002"));
    archive();
    EXPECT_EQ(query(QStringLiteral("select 水表编号,水表示数 from G_抄表信息 order by 水表编号")),
              QStringList({"M001|37", "M002|5"}));
    // A second customer row would duplicate 100001, so the archive must add one only for a new
    // customer.
    EXPECT_EQ(scalar(checker(), QStringLiteral("select count(*) from H_用户信息")),
              QStringLiteral("1"));
    EXPECT_EQ(query(QStringLiteral("select 水表编号,预存金额 from E_预存水费 order by 水表编号")),
              QStringList({"M001|20", "M002|120"}));

    // A number without orders is not found, and nothing is locked.
    show("Sheet_AC");
    set("Edit_ACB", QStringLiteral("999999"));
    // This search goes through the button, where the earlier one used the Enter key.
    click("Bu_ACC");
    EXPECT_EQ(m_dialogs.lastMessage(), QStringLiteral("你输入的用户编号不存在，请查实后再重新输入！"));
    EXPECT_FALSE(control("Edit_ACB")->isReadOnly());
}

TEST_F(NewhookupTest, CorrectionsRewriteTheirStageAndLeaveTheOrderWhereItIs)
{
    apply();
    show("Sheet_AB");
    clickRow("SGrid_A", 1);
    EXPECT_EQ(text("Edit_ABA"), QStringLiteral("XZ-100001-1"));
    set("Edit_ABD", QStringLiteral("李四"));
    click("Bt_ABA");
    // The contact changes, but the order still waits for the survey.
    EXPECT_EQ(query(QStringLiteral("select 联系人,传票状态 from F_报装申请")), QStringList({"李四|勘查"}));

    survey();
    // Showing the correction page makes the shared list offer the order just surveyed, which the
    // entry page would no longer hold.
    show("Sheet_BB");
    clickRow("SGrid_B", 1);
    EXPECT_EQ(text("Edit_BBD"), QStringLiteral("7"));
    EXPECT_EQ(text("DtEdit_BBA"), kToday);
    set("Edit_BBD", QStringLiteral("9"));
    click("Bt_BBB");
    EXPECT_EQ(query(QStringLiteral("select 本组序号,传票状态 from F_报装申请")), QStringList({"9|缴费"}));

    pay();
    const QString id = orderId();
    // The payment was taken last year: its row is in that year's journal, and the
    // correction rewrites that row and adds none.
    const QString lastYear = YearTableName(QDate::currentDate().addYears(-1));
    // Moves the receipt to last year: the table is created with the same structure, the row is
    // copied, and this year's table is emptied. The order itself is untouched, so its payment date
    // still lies in this year.
    exec(checker(), QStringLiteral("create table %1 like %2").arg(lastYear, YearTableName()));
    exec(checker(),
         QStringLiteral("insert into %1 select * from %2").arg(lastYear, YearTableName()));
    exec(checker(), QStringLiteral("delete from %1").arg(YearTableName()));
    show("Sheet_CB");
    clickRow("SGrid_C", 1);
    EXPECT_EQ(text("Edit_CBG"), QStringLiteral("200"));
    set("Edit_CBG", QStringLiteral("300"));
    // A date of this year would move the row out of its year's totals.
    click("Bt_CBA");
    // The order's date is of this year but its receipt sits in last year's table, so the commit is
    // refused. The next two checks show that neither the order nor the receipt took the 300.
    EXPECT_EQ(m_dialogs.lastMessage(),
              QStringLiteral("该传票的收款记录在%1年的收费流水中，缴费日期必须在%1年内！")
                  .arg(QDate::currentDate().year() - 1));
    EXPECT_EQ(query(QStringLiteral("select 预收费用,传票状态 from F_报装申请")), QStringList({"200|施工"}));
    EXPECT_EQ(query(QStringLiteral("select 收款金额 from %1").arg(lastYear)), QStringList({"200"}));
    // Going back one calendar year always lands in the year of the moved receipt; from 29 February
    // it gives the 28th.
    const QString dayLastYear = QDate::currentDate().addYears(-1).toString(QStringLiteral("yyyy/MM/dd"));
    // The order is picked again and both fields are typed anew, so this attempt does not depend on
    // what the refusal left in the form.
    clickRow("SGrid_C", 1);
    set("Edit_CBG", QStringLiteral("300"));
    set("DtEdit_CBA", dayLastYear);
    click("Bt_CBA");
    EXPECT_EQ(query(QStringLiteral("select 预收费用,传票状态 from F_报装申请")), QStringList({"300|施工"}));
    EXPECT_EQ(query(QStringLiteral("select 收款金额,备注 from %1").arg(lastYear)),
              QStringList({"300|新装" + id}));
    // An entry here would mean that the correction had added a receipt instead of rewriting the
    // old one.
    EXPECT_TRUE(journal().isEmpty());

    construct();
    show("Sheet_DB");
    clickRow("SGrid_D", 1);
    EXPECT_EQ(text("CmbBox_DBA"), QStringLiteral("M001"));
    set("CmbBox_DBA", QStringLiteral("M002"));
    commit("Bt_DBA");
    EXPECT_EQ(query(QStringLiteral("select 水表编号,初始示数,传票状态 from F_报装申请")),
              QStringList({"M002|5|归档"}));
    // Swapping the meter has to change both records: M001 returns to stock and M002 becomes
    // reserved. The order also takes over M002's initial reading of 5.
    EXPECT_EQ(query(QStringLiteral("select 水表编号,水表状态 from E_水表信息 order by 水表编号")),
              QStringList({"M001|正品", "M002|待装", "M009|在用"}));
    // The same meter again stays reserved.
    clickRow("SGrid_D", 1);
    // M002 is now 待装 and no longer 正品, so a plain stock check would refuse the order's own meter,
    // and releasing the old meter last would put it back in stock.
    commit("Bt_DBA");
    EXPECT_EQ(scalar(checker(), QStringLiteral("select 水表状态 from E_水表信息 where 水表编号='M002'")),
              QStringLiteral("待装"));
}

TEST_F(NewhookupTest, AnOrderAnotherWorkstationMovedOnIsRefusedAndNothingIsWritten)
{
    apply();
    survey();
    // The second workstation lists and picks the same order for payment.
    ModuleHost other;
    ASSERT_TRUE(other.load(QStringLiteral("ywgl/newhookup.so")));
    QWidget *second = other.open(&checker(), QStringLiteral("admin"));
    showIn(widget<QWidget>(second, QStringLiteral("Sheet_CA")));
    auto *secondList = widget<QTableView>(second, QStringLiteral("SGrid_C"));
    QTest::mouseClick(secondList->viewport(), Qt::LeftButton, {},
                      secondList->visualRect(secondList->model()->index(1, 1)).center());
    processEvents();

    pay();
    ASSERT_EQ(stage(), QStringLiteral("施工"));
    // The entries are valid in themselves: 999 covers the opening fee of 100. That leaves the
    // changed stage as the reason for the refusal, and the amounts would be easy to spot if they
    // were written.
    for (const auto &[name, value] : std::initializer_list<std::pair<const char *, const char *>>{
             {"Edit_CAE", "0"}, {"Edit_CAF", "0"}, {"Edit_CAG", "999"}})
        widget<QLineEdit>(second, QString::fromLatin1(name))->setText(QString::fromLatin1(value));
    widget<QComboBox>(second, QStringLiteral("CmbBox_CAA"))->setEditText(QStringLiteral("admin"));
    // Emptied so that the exact comparison below covers this click alone: one message, and no
    // print question after it.
    m_dialogs.clear();
    widget<QPushButton>(second, QStringLiteral("Bt_CAA"))->click();
    processEvents();
    EXPECT_EQ(m_dialogs.messageTexts(), QStringList({kMoved}));
    EXPECT_EQ(query(QStringLiteral("select 预收费用,收费人员 from F_报装申请")),
              QStringList({"200|收费员甲"}));
    EXPECT_EQ(journal().size(), 1) << "the order is paid once";
    EXPECT_EQ(gridRowCount(widget<QWidget>(second, QStringLiteral("SGrid_C"))), 2)
        << "the list is refreshed";
    // The selection is dropped along with the refreshed list, so a second click cannot commit the
    // same order again.
    EXPECT_TRUE(widget<QLineEdit>(second, QStringLiteral("Edit_CAA"))->text().isEmpty());

    // A survey correction picked before the payment cannot move the order back.
    exec(checker(), QStringLiteral("update F_报装申请 set 传票状态='缴费'"));
    show("Sheet_BB");
    clickRow("SGrid_B", 1);
    exec(checker(), QStringLiteral("update F_报装申请 set 传票状态='施工'"));
    m_dialogs.clear();
    click("Bt_BBB");
    EXPECT_EQ(m_dialogs.messageTexts(), QStringList({kMoved}));
    EXPECT_EQ(stage(), QStringLiteral("施工"));
}

TEST_F(NewhookupTest, EntriesAreCheckedBeforeAnythingIsWritten)
{
    // No order picked: the stage's own message, nothing sent.
    show("Sheet_BA");
    click("Bt_BAB");
    // Stops the test here when there is no message, because last() on an empty list is not
    // allowed.
    ASSERT_FALSE(m_dialogs.messages().isEmpty());
    EXPECT_EQ(m_dialogs.messages().last().text,
              QStringLiteral("请在上方列表中选择你需要录入的客户，然后填写勘查信息后提交缴费！"));
    EXPECT_EQ(m_dialogs.messages().last().caption, QStringLiteral("泺芫自来水管理系统"));

    apply();
    show("Sheet_AB");
    clickRow("SGrid_A", 1);
    set("Edit_ABD", QStringLiteral("一个超过十六个字的联系人姓名一二三四五"));
    // The name typed has 19 characters against a limit of 16, and the stored contact must stay as
    // it was.
    click("Bt_ABA");
    EXPECT_EQ(m_dialogs.lastMessage(), QStringLiteral("联系人太长，最多16个字！"));
    EXPECT_EQ(scalar(checker(), QStringLiteral("select 联系人 from F_报装申请")), QStringLiteral("王二"));

    survey();
    const QDate today = QDate::currentDate();
    // Kept in named variables because the table below stores bare pointers into them; the bytes of
    // a temporary would be gone before the loop runs.
    const QByteArray tomorrow = today.addDays(1).toString(QStringLiteral("yyyy/MM/dd")).toUtf8();
    // The last day of the previous year is not later than today, so the first date rule lets it
    // pass and only the rule on the year can refuse it.
    const QByteArray lastYear = QDate(today.year() - 1, 12, 31).toString(QStringLiteral("yyyy/MM/dd")).toUtf8();
    const QByteArray otherYear = QStringLiteral("缴费日期必须在%1年内：收款记录写在%1年的收费流水中！")
                                     .arg(today.year())
                                     .toUtf8();
    // Each case spoils one field of an otherwise valid payment. The fees are 100, 50 and 30, so an
    // advance of 179 is one short of the 180 needed. An advance of -200 is below that sum as well,
    // yet the message about the sign is expected, so the sign has to be checked first.
    const struct
    {
        const char *field;
        const char *value;
        const char *message;
    } fees[] = {
        {"DtEdit_CAA", tomorrow.constData(), "缴费日期不能晚于今天！"},
        {"DtEdit_CAA", lastYear.constData(), otherYear.constData()},
        {"Edit_CAE", "50.5", "材料费用必须是整元金额（不能有角分）！"},
        // With an advance of 0 it would leave a prepaid balance nobody paid.
        {"Edit_CAE", "-1000", "材料费用不能是负数！"},
        {"Edit_CAG", "-200", "预收费用不能是负数！"},
        {"Edit_CAG", "两百", "预收费用必须是数字！"},
        {"Edit_CAG", "179", "预收费用必须不小于前三项费用之和！"},
        {"DtEdit_CAA", "2024/02/31", "请输入正确的缴费日期！"},
    };
    // Every pass picks the order again and refills all the fields before spoiling one, so no bad
    // value carries over into the next case.
    for (const auto &c : fees) {
        SCOPED_TRACE(c.field);
        show("Sheet_CA");
        clickRow("SGrid_C", 1);
        set("Edit_CAE", QStringLiteral("50"));
        set("Edit_CAF", QStringLiteral("30"));
        set("Edit_CAG", QStringLiteral("200"));
        set("CmbBox_CAA", QStringLiteral("收费员甲"));
        set("DtEdit_CAA", kToday);
        set(c.field, QString::fromUtf8(c.value));
        click("Bt_CAA");
        EXPECT_EQ(m_dialogs.lastMessage(), QString::fromUtf8(c.message));
        EXPECT_EQ(stage(), QStringLiteral("缴费"));
    }
    // None of the refused payments may have left a receipt behind, even where the stage was
    // unchanged.
    EXPECT_TRUE(journal().isEmpty());

    pay();
    // A meter typed that is not in stock (unknown, or in use) is refused at construction.
    for (const char *meter : {"M404", "M009"}) {
        SCOPED_TRACE(meter);
        // M404 has no record and M009 is in use; both get the same message, and the order goes on
        // waiting for construction.
        construct(QString::fromLatin1(meter));
        EXPECT_EQ(m_dialogs.lastMessage(),
                  QStringLiteral("该水表编号不在库存中（不是正品水表），请重新选择水表！"));
        EXPECT_EQ(stage(), QStringLiteral("施工"));
    }

    // The archive refuses a meter no longer reserved for the order.
    construct();
    // Another workstation taking the meter after the construction is imitated by changing its
    // state directly.
    exec(checker(), QStringLiteral("update E_水表信息 set 水表状态='在用' where 水表编号='M001'"));
    archive();
    EXPECT_EQ(m_dialogs.lastMessage(),
              QStringLiteral("该传票的水表已经不是待装状态（可能已被其他工作站安装或修改），不能归档！"));
    // The refusal covers the whole archive: the order keeps its stage and no reading account is
    // created.
    EXPECT_EQ(stage(), QStringLiteral("归档"));
    EXPECT_EQ(scalar(checker(), QStringLiteral("select count(*) from G_抄表信息")),
              QStringLiteral("0"));
}

// A survey or a payment with a field left empty is refused naming what is missing.
TEST_F(NewhookupTest, AnIncompleteSurveyOrPaymentNamesWhatIsMissing)
{
    // Survey and payment cases expect the same opening words, followed by the captions of the
    // empty fields.
    const QString incomplete = QStringLiteral("勘查数据不完整，请把数据输入完整再提交！\n没有填写：");
    struct Case
    {
        const char *label;
        // A list, because one refusal must name all the empty fields together, joined by 、 in the
        // order of the form.
        std::vector<const char *> emptied;
        QString missing;
    };
    apply();
    const Case surveys[] = {
        {"the remark", {"Edit_BAG"}, QStringLiteral("勘查备注")},
        {"the group and the size", {"CmbBox_BAA", "CmbBox_BAB"}, QStringLiteral("所属总表、水表口径")},
        {"the place and the surveyor", {"Edit_BAD", "CmbBox_BAD"},
         QStringLiteral("本组序号、勘查人员")},
    };
    for (const Case &c : surveys) {
        SCOPED_TRACE(c.label);
        show("Sheet_BA");
        clickRow("SGrid_B", 1);
        set("CmbBox_BAA", QStringLiteral("东区"));
        set("Edit_BAD", QStringLiteral("7"));
        set("CmbBox_BAB", QStringLiteral("DN15"));
        set("Edit_BAE", QStringLiteral("4"));
        set("CmbBox_BAC", QStringLiteral("同意"));
        set("CmbBox_BAD", QStringLiteral("admin"));
        set("Edit_BAG", QStringLiteral("可装"));
        // Emptied only after the full set has been typed, so the fields named in the message are
        // exactly the ones this case cleared.
        for (const char *field : c.emptied)
            set(field, QString());
        m_dialogs.clear();
        click("Bt_BAB");
        EXPECT_EQ(m_dialogs.messageTexts(), QStringList{incomplete + c.missing});
        EXPECT_EQ(stage(), QStringLiteral("勘查"));
    }
    survey();
    const Case payments[] = {
        {"the opening fee", {"Edit_CAD"}, QStringLiteral("开户费用")},
        {"the advance and the cashier", {"Edit_CAG", "CmbBox_CAA"},
         QStringLiteral("预收费用、收费人员")},
    };
    for (const Case &c : payments) {
        SCOPED_TRACE(c.label);
        show("Sheet_CA");
        // Picking the order must bring back the proposed opening fee: the first case cleared it
        // and nothing here types it again, so otherwise the second case would report 开户费用 too.
        clickRow("SGrid_C", 1);
        set("Edit_CAE", QStringLiteral("50"));
        set("Edit_CAF", QStringLiteral("30"));
        set("Edit_CAG", QStringLiteral("200"));
        set("CmbBox_CAA", QStringLiteral("收费员甲"));
        for (const char *field : c.emptied)
            set(field, QString());
        m_dialogs.clear();
        click("Bt_CAA");
        EXPECT_EQ(m_dialogs.messageTexts(), QStringList{incomplete + c.missing});
        EXPECT_EQ(stage(), QStringLiteral("缴费"));
    }
}

TEST_F(NewhookupTest, AMeterBackFromAClosedAccountCanBeInstalledAgain)
{
    // M001 served customer 900001, whose account was closed; the meter came back through
    // calibration into stock. An open account on the meter still refuses the archive.
    exec(checker(), QStringLiteral("insert into G_抄表信息 (水表编号,用户编号,抄表状态) "
                                   "values ('M001','900001','正常')"));
    apply();
    survey();
    pay();
    construct();
    archive();
    // The construction accepted M001 because its record says 正品; the open account of the other
    // customer is only caught at the archive.
    EXPECT_EQ(m_dialogs.lastMessage(), QStringLiteral("该水表已经是其他用户的水表，不能归档！"));
    EXPECT_EQ(stage(), QStringLiteral("归档"));

    exec(checker(), QStringLiteral("update G_抄表信息 set 抄表状态='销户'"));
    // The same order can be archived at the second try because the refusal left its stage and its
    // reserved meter as they were.
    archive();
    EXPECT_EQ(stage(), QStringLiteral("已归档"));
    // One meter number may stand in the table twice, once closed and once open, so code that looks
    // up an account by meter has to take the state into account.
    EXPECT_EQ(query(QStringLiteral("select 用户编号,抄表状态 from G_抄表信息 order by 用户编号")),
              QStringList({"100001|正常", "900001|销户"}))
        << "the closed account is kept as it was";
    EXPECT_EQ(scalar(checker(), QStringLiteral("select 水表状态 from E_水表信息 where 水表编号='M001'")),
              QStringLiteral("在用"));
}

// The meter's initial reading becomes the new account's reading: one above the meter's
// register (最大示数) is refused at the archive, which then waits for the meter's record
// to be put right.
TEST_F(NewhookupTest, AnInitialReadingAboveTheRegisterIsNotPutOnTheBooks)
{
    // The register ends at 36 while the initial reading is 37. The construction still goes
    // through, and the archive is where the two are compared.
    exec(checker(), QStringLiteral("update E_水表信息 set 最大示数=36 where 水表编号='M001'"));
    apply();
    survey();
    pay();
    construct();
    archive();
    EXPECT_EQ(m_dialogs.lastMessage(),
              QStringLiteral("该水表的初始示数大于它的最大示数，请先在[水表入库]的信息修改中核实该水表！"));
    EXPECT_EQ(stage(), QStringLiteral("归档"));
    EXPECT_EQ(scalar(checker(), QStringLiteral("select count(*) from G_抄表信息")), QStringLiteral("0"));

    // A maximum equal to the initial reading is enough, so the limit itself is allowed.
    exec(checker(), QStringLiteral("update E_水表信息 set 最大示数=37 where 水表编号='M001'"));
    archive();
    EXPECT_EQ(stage(), QStringLiteral("已归档"));
    EXPECT_EQ(scalar(checker(), QStringLiteral("select 水表示数 from G_抄表信息")), QStringLiteral("37"));
}

TEST_F(NewhookupTest, TheSheetAfterThePaymentHoldsTheFirstThreeSections)
{
    // The folder must outlive the reading of the PDF, since it is deleted with its contents when
    // this object goes out of scope.
    QTemporaryDir folder;
    const QString pdf = folder.filePath(QStringLiteral("sheet.pdf"));
    m_dialogs.setPrintFile(pdf);
    apply();
    survey();
    show("Sheet_CA");
    clickRow("SGrid_C", 1);
    set("Edit_CAE", QStringLiteral("50"));
    set("Edit_CAF", QStringLiteral("30"));
    set("Edit_CAG", QStringLiteral("200"));
    set("CmbBox_CAA", QStringLiteral("收费员甲"));
    // 6 answers Yes, where commit answers 7 for No; that is why the button is clicked directly
    // here. The date is left to the form, which has to supply a valid one.
    m_dialogs.queueMessageAnswer(6);
    click("Bt_CAA");
    // Only the payment was answered with Yes, so exactly one sheet is printed although three
    // stages were committed.
    ASSERT_EQ(m_dialogs.printJobs(), QStringList({"用户新装报告预览"}));

    QProcess pdftotext;
    // With -bbox the tool writes each word with its box in points, measured from the top left
    // corner of the page, so text and position can both be checked.
    pdftotext.start(QStringLiteral("pdftotext"),
                    {QStringLiteral("-bbox"), pdf, QStringLiteral("-")});
    ASSERT_TRUE(pdftotext.waitForFinished(20000)) << "pdftotext (poppler-utils) is needed";
    const QString page = QString::fromUtf8(pdftotext.readAllStandardOutput());
    for (const char *shown : {"测试水务客户新装、增容工作传票", "XZ-100001-1", "【用户新装申请信息】",
                              "【用户新装勘察信息】", "【用户新装交费信息】", "收费人员：收费员甲"})
        EXPECT_TRUE(page.contains(QString::fromUtf8(shown))) << shown;
    // The construction and archive sections belong to later stages, and no meter has been chosen
    // yet, so its reading must not appear either.
    for (const char *hidden : {"【用户新装施工信息】", "【用户新装归档信息】", "水表示数："})
        EXPECT_FALSE(page.contains(QString::fromUtf8(hidden))) << hidden;

    // The heading stands 0.45 inch from the paper's left edge, its baseline 2 inches down.
    const QRegularExpression heading(
        QStringLiteral("xMin=\"([0-9.]+)\" yMin=\"([0-9.]+)\" xMax=\"[0-9.]+\" yMax=\"([0-9.]+)\">"
                       "【用户新装申请信息】"));
    const QRegularExpressionMatch at = heading.match(page);
    ASSERT_TRUE(at.hasMatch());
    // A point is 1/72 inch: 0.45 inch is 32.4 points and 2 inches are 144. The left edge may be
    // off by 2 points. The top of the box must lie above 144 and its bottom within 6 points of it,
    // since the box reaches a little below the baseline.
    EXPECT_NEAR(at.captured(1).toDouble(), 0.45 * 72, 2.0);
    EXPECT_LT(at.captured(2).toDouble(), 2.0 * 72);
    EXPECT_NEAR(at.captured(3).toDouble(), 2.0 * 72, 6.0);
}

} // namespace
