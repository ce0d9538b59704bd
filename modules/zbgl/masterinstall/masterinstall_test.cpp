// 总表报装 through its real widgets: an order from the application to the archive
// puts a master meter into the register, whose group the installations then offer;
// an order advances only from the stage its list showed and a stock meter is issued
// once.
#include "tests/support/testsupport.h"

#include "runtime/meterstock.h"
#include "runtime/workorder/workorder.h"

#include <QComboBox>
#include <QDate>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTableView>

#include <gtest/gtest.h>

using namespace testsupport;

namespace {

// Tests compare the complete list of messages with this one text, so an extra dialog fails them as
// well as a missing one.
const QString kApplied = QStringLiteral("总表申请成功！");

// Fixture that seeds stock and register, opens the module and drives it by widget name. The
// helpers read and write the tables through m_database.checker(), so stored rows are verified
// independently of what the form displays.
class MasterinstallTest : public ModuleTest
{
protected:
    void SetUp() override
    {
        // S1 and S2 are in stock and can be offered and issued; S3 is already in service and has
        // to be refused.
        exec(m_database.checker(),
             QStringLiteral("insert into E_水表信息 (水表编号,水表状态) values ('S1','正品'),"
                            "('S2','正品'),('S3','在用')"));
        // The registered alias that the refusal test collides with, typed there as dq-1.
        exec(m_database.checker(),
             QStringLiteral("insert into D_总表信息 (总表名称,总表别名) values ('东区','DQ-1')"));
        // Opened after the inserts, so whatever the module reads on opening already includes the
        // seeded rows.
        openModule(QStringLiteral("zbgl/masterinstall.so"), QStringLiteral("MasterinstallFrm"));
    }

    QComboBox *combo(const char *name) { return control<QComboBox>(name); }
    QTableView *grid(const char *name) { return control<QTableView>(name); }

    // Fills in and submits the application page. The dialogs are cleared just before the click, so
    // messages checked afterwards belong to this submission alone; setEditText lets a test enter a
    // group that no list contains yet.
    void apply(const QString &group, const QString &alias, const QString &nature,
               const QString &address)
    {
        combo("CmbBox_AA")->setEditText(group);
        control("Edit_AA")->setText(alias);
        combo("CmbBox_AB")->setEditText(nature);
        control("Edit_AB")->setText(address);
        m_dialogs.clear();
        click("Bt_AB");
    }
    // An order of alias in stage, as another workstation left it.
    void givenOrder(const QString &alias, const QString &stage)
    {
        // No maintainer, quota or meter number is set, so a later check can tell whether a refused
        // stage wrote any of them.
        exec(m_database.checker(),
             QStringLiteral("insert into M_总表申请 (总表名称,总表别名,总表性质,安装地址,传票状态) "
                            "values ('西区','%1','一级总表','西路','%2')")
                 .arg(alias, stage));
    }
    // The row of grid whose column 2 holds alias.
    void pick(const char *gridName, const QString &alias)
    {
        // Row 0 holds the titles, so the search starts at 1. A missing alias is recorded as a
        // failure without ending the test, and no row is clicked.
        for (int row = 1; row < gridRowCount(grid(gridName)); ++row) {
            if (cell(grid(gridName), 2, row) == alias) {
                clickRow(gridName, row);
                return;
            }
        }
        ADD_FAILURE() << "not listed: " << alias.toStdString();
    }
    // The columns text is pasted into the select list, so it may hold expressions such as
    // coalesce(...). Several orders under one alias would come back joined by line breaks and fail
    // an equality check.
    QString order(const QString &alias, const QString &columns)
    {
        return rows(m_database.checker(),
                    QStringLiteral("select %1 from M_总表申请 where 总表别名='%2'")
                        .arg(columns, alias))
            .join(u'\n');
    }
    QString meterState(const QString &number)
    {
        return scalar(
            m_database.checker(),
            QStringLiteral("select 水表状态 from E_水表信息 where 水表编号='%1'").arg(number));
    }
};

// Follows one order through 勘察, 施工, 归档 and 已归档, while its meter S1 goes from 正品 to 领用 at
// construction and to 在用 at archiving. Each page works on what the previous one stored, so the
// steps can't be reordered.
TEST_F(MasterinstallTest, AnArchivedOrderEntersTheRegisterAndItsGroupIsOffered)
{
    EXPECT_EQ(m_host.describe(), QStringLiteral("总表报装"));
    // The spaces around the group are deliberate: the order is expected to hold 新区 without them.
    apply(QStringLiteral(" 新区 "), QStringLiteral("XQ-01"), QStringLiteral("一级总表"),
          QStringLiteral("新路1号"));
    EXPECT_EQ(m_dialogs.messageTexts(), QStringList{kApplied});
    // A successful application empties the alias field, whereas a refused one keeps what was
    // typed.
    EXPECT_TRUE(control("Edit_AA")->text().isEmpty());
    const QString today = QDate::currentDate().toString(QStringLiteral("yyyy/MM/dd"));
    EXPECT_EQ(order(QStringLiteral("XQ-01"), QStringLiteral("总表名称,申请时间,传票状态")),
              QStringLiteral("新区|%1|勘察").arg(today));

    showPage("Sheet_B");
    pick("SGrid_B", QStringLiteral("XQ-01"));
    EXPECT_EQ(control("Edit_BA")->text(), QStringLiteral("XQ-01"));
    combo("CmbBox_BA")->setEditText(QStringLiteral("王工"));
    // Entered with spaces, expected in the order as plain 5.
    control("Edit_BB")->setText(QStringLiteral(" 5 "));
    m_dialogs.clear();
    click("Bt_BA");
    // A successful survey shows no message, so the stored order and the shortened list are the
    // only evidence that it worked.
    EXPECT_TRUE(m_dialogs.messages().isEmpty());
    EXPECT_EQ(order(QStringLiteral("XQ-01"), QStringLiteral("维护人员,水损定额,传票状态")),
              QStringLiteral("王工|5|施工"));
    EXPECT_TRUE(cell(grid("SGrid_B"), 2, 1).isEmpty()) << "the order left the survey list";

    showPage("Sheet_C");
    pick("SGrid_C", QStringLiteral("XQ-01"));
    QStringList stock;
    for (int i = 0; i < combo("CmbBox_CA")->count(); ++i)
        stock << combo("CmbBox_CA")->itemText(i);
    // Compares the whole list, so S3 being offered, or the two stock meters changing order, would
    // fail.
    EXPECT_EQ(stock, (QStringList{QStringLiteral("S1"), QStringLiteral("S2")}));
    combo("CmbBox_CA")->setEditText(QStringLiteral("S1"));
    // A fixed past date shows that the field's text is stored, not the current day.
    control("DtEdit_CA")->setText(QStringLiteral("2024/05/06"));
    m_dialogs.clear();
    click("Bt_CB");
    EXPECT_TRUE(m_dialogs.messages().isEmpty());
    EXPECT_EQ(order(QStringLiteral("XQ-01"), QStringLiteral("水表编号,施工日期,传票状态")),
              QStringLiteral("S1|2024/05/06|归档"));
    EXPECT_EQ(meterState(QStringLiteral("S1")), QStringLiteral("领用"));

    showPage("Sheet_D");
    pick("SGrid_D", QStringLiteral("XQ-01"));
    // Picking the row brings up the meter recorded at construction; nothing was typed on this page
    // yet.
    EXPECT_EQ(control("Edit_DC")->text(), QStringLiteral("S1"));
    control("Edit_DA")->setText(QStringLiteral("验收合格"));
    m_dialogs.clear();
    click("Bt_DA");
    EXPECT_TRUE(m_dialogs.messages().isEmpty());
    EXPECT_EQ(order(QStringLiteral("XQ-01"), QStringLiteral("归档备注,传票状态")),
              QStringLiteral("验收合格|已归档"));
    EXPECT_EQ(meterState(QStringLiteral("S1")), QStringLiteral("在用"));
    // The register row collects values from all the earlier stages: group, alias, address and kind
    // from the application, 王工 and 5 from the survey, S1 from construction. The last field is
    // blank because archiving assigns no reading plan.
    EXPECT_EQ(rows(m_database.checker(),
                   QStringLiteral("select 总表名称,总表别名,水表编号,管理人员,总表位置,总表性质,"
                                  "水损定额,抄表计划 from D_总表信息 where 总表别名='XQ-01'")),
              QStringList{QStringLiteral("新区|XQ-01|S1|王工|新路1号|一级总表|5|")});

    // Opens a second module on the same database. It can offer 新区 only because archiving wrote the
    // register row, as the seeded register holds just 东区.
    ModuleHost hookup;
    ASSERT_TRUE(hookup.load(QStringLiteral("xtsz/quickhookup.so")));
    QWidget *page = hookup.open(&m_database.connection(), QStringLiteral("admin"));
    auto *groups = widget<QComboBox>(page, QStringLiteral("CmbBox_BAA"));
    ASSERT_NE(groups, nullptr);
    EXPECT_GE(groups->findText(QStringLiteral("新区")), 0) << "the new group is offered";
}

// The application says what the kind decides: a group without a first-level master
// meter has no master readings and no report by group in any plan.
TEST_F(MasterinstallTest, TheApplicationSaysWhatTheKindDecides)
{
    auto *help = control<QLabel>("Lb_Nature");
    ASSERT_NE(help, nullptr);
    // isVisible() is true only if all the parents are shown too, so this also requires the
    // application page to be the one in front after opening.
    EXPECT_TRUE(help->isVisible());
    // Checks key terms instead of the full sentence, which leaves the wording free to change.
    for (const QString &word : {QStringLiteral("一级总表"), QStringLiteral("总表水量录入"),
                                QStringLiteral("经营报表"), QStringLiteral("水井总表")})
        EXPECT_TRUE(help->text().contains(word)) << word.toStdString();
}

// Runs bad applications one after another on the same open form; each must give exactly one
// message and add no order.
TEST_F(MasterinstallTest, ApplicationRefusesMissingFieldsTakenAliasesAndTooLongTexts)
{
    // The one order present throughout, hence the expected count of 1 below. Its finished stage
    // shows that an alias stays taken after archiving.
    givenOrder(QStringLiteral("XQ-9"), QStringLiteral("已归档"));
    struct Case
    {
        const char *label;
        QString group, alias, nature, address;
        QString message;
    };
    // Acceptable values for the four fields. Each case replaces just one of them, so the message
    // can be traced to that field.
    const QString g = QStringLiteral("南区"), a = QStringLiteral("NQ-1"),
                  n = QStringLiteral("水井总表"), p = QStringLiteral("南路");
    // The blank group is a single space, so spaces count as missing. The too-long group and alias
    // have 17 characters each, one above the limit of 16.
    const Case cases[] = {
        {"no group", QStringLiteral(" "), a, n, p,
         QStringLiteral("请输入总表名称或者选择总表名称！")},
        {"no alias", g, QString(), n, p, QStringLiteral("请输入总表别名！")},
        {"no kind", g, a, QString(), p, QStringLiteral("请选择总表性质！")},
        {"no address", g, a, n, QString(), QStringLiteral("请输入总表安装地址！")},
        {"an alias registered, in another case", g, QStringLiteral("dq-1"), n, p,
         QStringLiteral("该总表已经存在，请重新输入总表别名！")},
        {"an alias of an archived order", g, QStringLiteral("XQ-9"), n, p,
         QStringLiteral("该总表已经申请安装，请重新输入总表别名！")},
        {"a group longer than the register holds",
         QStringLiteral("一二三四五六七八九十一二三四五六七"), a, n, p,
         QStringLiteral("总表名称太长，最多16个字！")},
        {"an alias longer than the register holds", g, QStringLiteral("NQ-12345678901234"), n, p,
         QStringLiteral("总表别名太长，最多16个字！")},
        {"a group holding the plan's group separator", QStringLiteral("南;北"), a, n, p,
         QStringLiteral("总表名称[南;北]中含有字符;,请使用不含分号的总表名称!")},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.label);
        apply(c.group, c.alias, c.nature, c.address);
        EXPECT_EQ(m_dialogs.messageTexts(), QStringList{c.message});
        EXPECT_EQ(scalar(m_database.checker(), QStringLiteral("select count(*) from M_总表申请")),
                  QStringLiteral("1"));
        EXPECT_EQ(control("Edit_AB")->text(), c.address) << "a refused entry keeps its texts";
    }
}

// Covers saves that rest on outdated or mistyped data: an order moved on elsewhere, a meter that
// is no longer in stock, and an archive entry that disagrees with the construction record.
TEST_F(MasterinstallTest, StagesAdvanceFromTheListedStageOnlyAndAMeterIsIssuedOnce)
{
    givenOrder(QStringLiteral("A1"), QStringLiteral("勘察"));
    givenOrder(QStringLiteral("A2"), QStringLiteral("施工"));

    // The survey checks its entries before anything is sent.
    showPage("Sheet_B");
    // Picked once for all the entries below, so a refused survey must leave the selection usable
    // for the next attempt.
    pick("SGrid_B", QStringLiteral("A1"));
    struct Entry
    {
        QString staff, quota, message;
    };
    // Each entry breaks one rule: no maintainer, no quota, a name of nine characters where eight
    // fit, and a quota that isn't a whole number.
    const Entry entries[] = {
        {QString(), QStringLiteral("5"), QStringLiteral("选择总表维护人员！")},
        {QStringLiteral("王工"), QString(), QStringLiteral("设定总表定额！")},
        {QStringLiteral("一二三四五六七八九"), QStringLiteral("5"),
         QStringLiteral("维护人员太长，最多8个字！")},
        {QStringLiteral("王工"), QStringLiteral("1.5"), QStringLiteral("水损定额必须是整数！")},
    };
    for (const Entry &e : entries) {
        SCOPED_TRACE(e.message.toStdString());
        combo("CmbBox_BA")->setEditText(e.staff);
        control("Edit_BB")->setText(e.quota);
        m_dialogs.clear();
        click("Bt_BA");
        EXPECT_EQ(m_dialogs.messageTexts(), QStringList{e.message});
    }

    // Another workstation surveys A1 after this list showed it.
    exec(m_database.checker(),
         QStringLiteral(
             "update M_总表申请 set 传票状态='施工',维护人员='李工' where 总表别名='A1'"));
    // Both entries are valid now, which leaves the changed stage as the only ground for refusal.
    combo("CmbBox_BA")->setEditText(QStringLiteral("王工"));
    control("Edit_BB")->setText(QStringLiteral("5"));
    m_dialogs.clear();
    click("Bt_BA");
    EXPECT_EQ(m_dialogs.messageTexts(), QStringList{workorder::orderMovedMessage()});
    // 李工 must survive: the late save may not overwrite the other workstation's survey with 王工.
    EXPECT_EQ(order(QStringLiteral("A1"), QStringLiteral("维护人员,传票状态")),
              QStringLiteral("李工|施工"));

    // S1 is offered, then issued to A1 by another workstation before this one saves.
    showPage("Sheet_C");
    // The page was shown while S1 was still in stock, so the update below makes its list of meters
    // outdated.
    pick("SGrid_C", QStringLiteral("A2"));
    exec(m_database.checker(),
         QStringLiteral("update E_水表信息 set 水表状态='领用' where 水表编号='S1'"));
    struct Fit
    {
        const char *label;
        QString meter;
    };
    const Fit fits[] = {{"issued meanwhile", QStringLiteral("S1")},
                        {"a typed meter in service", QStringLiteral("S3")},
                        {"a typed meter that does not exist", QStringLiteral("S9")}};
    for (const Fit &f : fits) {
        SCOPED_TRACE(f.label);
        // Picks the order again each time, so an attempt doesn't depend on what the previous
        // refusal left selected.
        pick("SGrid_C", QStringLiteral("A2"));
        combo("CmbBox_CA")->setEditText(f.meter);
        m_dialogs.clear();
        click("Bt_CB");
        EXPECT_EQ(m_dialogs.messageTexts(), QStringList{meterstock::stateChangedMessage()});
        // coalesce turns a missing meter number into '-', so "-|施工" shows that neither the meter
        // nor the stage was written.
        EXPECT_EQ(order(QStringLiteral("A2"), QStringLiteral("coalesce(水表编号,'-'),传票状态")),
                  QStringLiteral("-|施工"));
    }
    // The refused attempt must not turn a meter in service back into an issued one.
    EXPECT_EQ(meterState(QStringLiteral("S3")), QStringLiteral("在用"));

    // The archive takes the meter the construction recorded, not a typed one.
    pick("SGrid_C", QStringLiteral("A2"));
    // S2 is still in stock, so this save succeeds, moving A2 to 归档 and S2 to 领用.
    combo("CmbBox_CA")->setEditText(QStringLiteral("S2"));
    click("Bt_CB");
    showPage("Sheet_D");
    pick("SGrid_D", QStringLiteral("A2"));
    // Replaces the number with S3 while the order records S2, so the two disagree when the archive
    // is saved.
    control("Edit_DC")->setText(QStringLiteral("S3"));
    m_dialogs.clear();
    click("Bt_DA");
    EXPECT_EQ(
        m_dialogs.messageTexts(),
        QStringList{QStringLiteral("水表编号与施工登记的水表不一致，请在列表中重新选择总表！")});
    // A refused archive changes nothing: S2 stays issued without going into service, and the
    // register gets no row for A2.
    EXPECT_EQ(meterState(QStringLiteral("S2")), QStringLiteral("领用"));
    EXPECT_EQ(scalar(m_database.checker(),
                     QStringLiteral("select count(*) from D_总表信息 where 总表别名='A2'")),
              QStringLiteral("0"));
}

} // namespace
