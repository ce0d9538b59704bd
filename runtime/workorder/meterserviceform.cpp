/*
 * Runs the screen that takes an order for a customer's meter from application to archive, with
 * m_design setting the kind of order. An order starts at 勘查 and passes 缴费, 施工 and 归档 to 已归档. Each
 * later step builds one SQL batch of guards and changes and gives it to commitStage with the stage
 * the order must stand in. Entry pages list orders waiting in a stage, correction pages those one
 * stage further. Statements pass values on in @wo_ variables, so their order matters. withBase
 * adds the final water charge and the shut-valve rules.
 */
#include "runtime/workorder/meterserviceform.h"

#include "runtime/U_subsoft.h"
#include "runtime/billing/journal.h"
#include "runtime/billing/meteradvance.h"
#include "runtime/billing/plantables.h"
#include "runtime/billing/registerlimit.h"
#include "runtime/clock.h"
#include "runtime/dateentry.h"
#include "runtime/entrychecks.h"
#include "runtime/formhelpers.h"
#include "runtime/guardedbatch.h"
#include "runtime/meterstock.h"
#include "runtime/workorder/workorder.h"

#include "platform/db/decimal.h"
#include "platform/ui/dialogs.h"
#include "platform/ui/stringgrid.h"

#include <QComboBox>
#include <QDate>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QVBoxLayout>

namespace workorder {

namespace {

using entry::Rule;

// Widths of the order columns the screen writes.
constexpr int kNameWidth = 16;     // 申请户主, 联系电话, 收款人员, 施工人员
constexpr int kSurveyorWidth = 15; // 勘查人员 is char(15) in the suspension tables
constexpr int kAddressWidth = 30;  // 联系地址, 施工备注
constexpr int kReasonWidth = 50;   // 申请理由, 归档备注

const QString kReadingMissing = QStringLiteral("你还没有输入坏表的示数，请输入坏表的示数！");
const QString kBelowBase = QStringLiteral("你输入的坏表示数小于上次抄表底数，请查实后重新输入！");
const QString kPickToArchive = QStringLiteral("请在上方列表中选择你需要归档的客户");
// SGrid_DClick reads this list by position: 施工人员 is grid column 5, 施工备注 6 and 施工日期 7. A column put
// in before them shifts those numbers.
const QString kConstructionColumns =
    QStringLiteral("用户编号,申请户主,水表编号,用水性质,施工人员,施工备注,施工日期,传票ID");

// A meter held by a customer stands in one of these states (or in none, on books
// that predate the meter register); any other state means the number is in stock,
// being fitted, or on its way to calibration, and no longer this customer's meter.
const QStringList kHeldByCustomer = {meterstock::kInService, meterstock::kSuspended,
                                     meterstock::kResumed, QString()};

// Gives the inside of an SQL "in (...)": two states a and b become 'a','b'. The list must not be
// empty, since "in ()" is not valid SQL.
QString stateList(const QStringList &states)
{
    QStringList literals;
    for (const QString &state : states)
        literals << quoted(state);
    return literals.join(u',');
}

} // namespace

// PageControl has to exist before the create methods add to it, and the order of those calls is
// the order of the tabs. connectHandlers comes last because it uses the pages, grids and buttons
// they create.
MeterServiceForm::MeterServiceForm(const Design &design) : m_design(design)
{
    setObjectName(QString::fromLatin1(design.formName));
    setWindowTitle(design.caption);
    PageControl = named(new QTabWidget(this), "PageControl");
    (new QVBoxLayout(this))->addWidget(PageControl);
    createApplicationTab();
    createSurveyTab();
    createPaymentTab();
    createConstructionTab();
    createArchiveTab();
    connectHandlers();
}

// lockAccount refuses with this text when no account matches customer, meter and the state the
// order kind works on.
QString MeterServiceForm::accountGoneMessage()
{
    return QStringLiteral("该用户的这块水表已经不在可办理状态（可能已被其他工作站销户、暂停或恢复），"
                          "本次操作没有保存，请重新查询！");
}

// Only the application uses this text. An order of a different customer on the same meter number
// does not lead to it.
QString MeterServiceForm::openOrderMessage()
{
    return QStringLiteral("该用户的这块水表已经有一张未归档的传票，不能重复申请！");
}

// Chosen over the plain "below the base" text when the account's reading has risen above the one
// the list showed, so the operator knows that the typing was not at fault.
QString MeterServiceForm::heldReadingMovedMessage()
{
    return QStringLiteral("该水表账上的上次抄表示数在列表显示后已经改变（可能刚提交了抄表计划），"
                          "你输入的水表示数小于它，本次没有保存，请按刷新后的水表底数重新输入！");
}

// Two guards of a survey correction end here: an unsubmitted plan holds the meter, or the
// account's reading is no longer the surveyed one. It is called from a lambda without a capture,
// so it has to stay static.
QString MeterServiceForm::surveyBilledSinceMessage()
{
    return QStringLiteral("已经有抄表计划从该传票的勘查示数起抄表计费，勘查示数不能再修改！");
}

// planName is the plan that already holds a reading of the meter; the guard passes it in. This too
// is called from a lambda without a capture and has to stay static.
QString MeterServiceForm::readBeforeTheShutMessage(const QString &planName)
{
    return QStringLiteral("抄表计划[%1]已经录入了该水表关阀前的示数，请在该计划提交后再录入施工！")
        .arg(planName);
}

// Shown at the archive while the account still carries the valve-shut mark that the construction
// set.
QString MeterServiceForm::readingAfterTheShutMessage()
{
    return QStringLiteral("该水表关阀前的用水由下一个抄表计划收费，请在该计划录入示数并提交后再归档！");
}

// Shown at the archive when the meter register gives the meter a state outside kHeldByCustomer.
QString MeterServiceForm::meterElsewhereMessage()
{
    return QStringLiteral("该水表已经不在用户手中（已入库、待装或待校），不能归档！");
}

// --- building the screen ----------------------------------------------------------------

void MeterServiceForm::createApplicationTab()
{
    // The search half of the tab comes from addSearchTab, and its widgets are kept in the members
    // that the handlers use. value(0) gives an empty caption instead of failing when the design
    // lists no tab.
    const SearchTab page = addSearchTab(PageControl, m_design.tabs.value(0));
    Sheet_A = page.tab;
    CmbBox_AA = page.column;
    Edit_AA = page.value;
    Bt_AA = page.find;
    SGrid_A = page.grid;

    // Customer and meter come from the picked row only: an order for a number typed
    // by hand could name a meter that is not the customer's.
    EntryArea area = addArea(page.holder, "Pan_AD", 2);
    // The last argument true makes a box read-only. Customer and meter number are locked that way,
    // while name, phone and address stay open for changes on the order.
    Pan_AD = area.panel;
    area.addField(QStringLiteral("用户编号："), Edit_AB = newEdit(Pan_AD, "Edit_AB", true));
    area.addField(QStringLiteral("户主姓名："), Edit_AC = newEdit(Pan_AD, "Edit_AC"));
    area.addField(QStringLiteral("水表编号："), Edit_AD = newEdit(Pan_AD, "Edit_AD", true));
    area.addField(QStringLiteral("联系电话："), Edit_AE = newEdit(Pan_AD, "Edit_AE"));
    area.addField(QStringLiteral("家庭住址："), Edit_AF = newEdit(Pan_AD, "Edit_AF"));
    area.addField(QStringLiteral("申请日期："), DtEdit_AA = newDateEdit(Pan_AD, "DtEdit_AA"));
    area.addField(QStringLiteral("申请理由："), Edit_AG = newEdit(Pan_AD, "Edit_AG"), 2);
    area.addButtons({Bt_AB = newButton(Pan_AD, "Bt_AB", QStringLiteral("提交勘查")),
                     Bt_AC = newButton(Pan_AD, "Bt_AC", QStringLiteral("关闭"))});
}

void MeterServiceForm::createSurveyTab()
{
    // subTabs is read by fixed positions: 0 and 1 are the survey's entry and correction pages, 2
    // and 3 those of the payment, 4 and 5 those of the construction, and 6 is the archive's only
    // page.
    const QStringList &sub = m_design.subTabs;
    StageTab stage = addStageTab(
        PageControl, {.tab = "Sheet_B", .caption = m_design.tabs.value(1),
                      .listCaption = QStringLiteral("勘查用户汇总"), .grid = "SGrid_B",
                      .entry = "Sheet_BA", .entryCaption = sub.value(0), .entryPanel = "Pan_BA",
                      .correction = "Sheet_BB", .correctionCaption = sub.value(1),
                      .correctionPanel = "Pan_BB"});
    Sheet_B = stage.tab;
    SGrid_B = stage.grid;
    Sheet_BA = stage.entry.page;
    Sheet_BB = stage.correction.page;
    // Builds the same set of boxes for the entry and the correction page. The pointers come in by
    // reference, so each assignment fills the member that the caller passed.
    const auto fields = [this](EntryArea &area, const char *letters, QLineEdit *&customer,
                               QLineEdit *&holder, QLineEdit *&base, QLineEdit *&surveyor,
                               QLineEdit *&reading, QLineEdit *&date) {
        QWidget *pan = area.panel;
        // Joins kind, page letters and box letter: "Edit", "BA" and 'A' give Edit_BAA. The
        // temporary array lives until the call that uses constData() has ended.
        const auto name = [letters](const char *kind, char letter) {
            return QByteArray(kind) + '_' + letters + letter;
        };
        area.addField(QStringLiteral("用户编号："),
                      customer = newEdit(pan, name("Edit", 'A').constData(), true));
        area.addField(QStringLiteral("户主姓名："),
                      holder = newEdit(pan, name("Edit", 'B').constData(), true));
        // Without a base this box is not created and its pointer is not assigned here, which is
        // why the handlers test Edit_BAE and Edit_BBE before using them.
        if (m_design.withBase)
            area.addField(QStringLiteral("水表底数："),
                          base = newEdit(pan, name("Edit", 'E').constData(), true));
        area.addField(QStringLiteral("勘查人员："),
                      surveyor = newEdit(pan, name("Edit", 'D').constData(), true));
        area.addField(QStringLiteral("水表示数："),
                      reading = newEdit(pan, name("Edit", 'C').constData()));
        area.addField(QStringLiteral("勘查时间："),
                      date = newDateEdit(pan, name("DtEdit", 'A').constData()));
    };
    // The members follow the parameters (customer, holder, base, surveyor, reading, date), not the
    // alphabet. Sorting them would put the reading into the surveyor's box without any error from
    // the compiler, as all are QLineEdit pointers.
    fields(stage.entry, "BA", Edit_BAA, Edit_BAB, Edit_BAE, Edit_BAD, Edit_BAC, DtEdit_BAA);
    fields(stage.correction, "BB", Edit_BBA, Edit_BBB, Edit_BBE, Edit_BBD, Edit_BBC, DtEdit_BBA);
    stage.entry.addButtons(
        {Bt_BAB = newButton(stage.entry.panel, "Bt_BAB", QStringLiteral("提交缴费")),
         Bt_BAA = newButton(stage.entry.panel, "Bt_BAA", QStringLiteral("关闭"))});
    stage.correction.addButtons(
        {Bt_BBA = newButton(stage.correction.panel, "Bt_BBA", QStringLiteral("勘查修改")),
         Bt_BBB = newButton(stage.correction.panel, "Bt_BBB", QStringLiteral("关闭"))});
}

void MeterServiceForm::createPaymentTab()
{
    const QStringList &sub = m_design.subTabs;
    StageTab stage = addStageTab(
        PageControl, {.tab = "Sheet_C", .caption = m_design.tabs.value(2),
                      .listCaption = QStringLiteral("交费用户汇总"), .grid = "SGrid_C",
                      .entry = "Sheet_CA", .entryCaption = sub.value(2), .entryPanel = "Pan_CA",
                      .correction = "Sheet_CB", .correctionCaption = sub.value(3),
                      .correctionPanel = "Pan_CB"});
    Sheet_C = stage.tab;
    SGrid_C = stage.grid;
    Sheet_CA = stage.entry.page;
    Sheet_CB = stage.correction.page;
    // With a base the amount is a water charge, captioned as due on the entry page and as used on
    // the correction page. Without one, both pages show the same caption for a fee.
    const QString charge = m_design.withBase ? QStringLiteral("应缴水费：") : QStringLiteral("应缴费用：");
    const QString charged = m_design.withBase ? QStringLiteral("已用水费：") : charge;
    const auto fields = [](EntryArea &area, const char *letters, const QString &amountCaption,
                           bool amountEditable, QLineEdit *&customer, QLineEdit *&holder,
                           QLineEdit *&category, QLineEdit *&cashier, QLineEdit *&amount,
                           QLineEdit *&date) {
        QWidget *pan = area.panel;
        const auto name = [letters](const char *kind, char letter) {
            return QByteArray(kind) + '_' + letters + letter;
        };
        area.addField(QStringLiteral("用户编号："),
                      customer = newEdit(pan, name("Edit", 'A').constData(), true));
        area.addField(QStringLiteral("户主姓名："),
                      holder = newEdit(pan, name("Edit", 'B').constData(), true));
        area.addField(QStringLiteral("用水性质："),
                      category = newEdit(pan, name("Edit", 'C').constData(), true));
        area.addField(QStringLiteral("收款人员："),
                      cashier = newEdit(pan, name("Edit", 'E').constData(), true));
        area.addField(amountCaption,
                      amount = newEdit(pan, name("Edit", 'D').constData(), !amountEditable));
        area.addField(QStringLiteral("缴费时间："),
                      date = newDateEdit(pan, name("DtEdit", 'A').constData()));
    };
    // The cashier's box E comes before the amount's box D, as in the parameter list. The amount
    // can always be typed on the entry page; on the correction page the design decides.
    fields(stage.entry, "CA", charge, true, Edit_CAA, Edit_CAB, Edit_CAC, Edit_CAE, Edit_CAD,
           DtEdit_CAA);
    fields(stage.correction, "CB", charged, m_design.correctedAmountEditable, Edit_CBA, Edit_CBB,
           Edit_CBC, Edit_CBE, Edit_CBD, DtEdit_CBA);
    // A click into the amount selects all of it, so typing replaces the figure copied from the
    // list instead of adding digits to it.
    entry::selectWholeOnFocus({Edit_CAD, Edit_CBD});
    stage.entry.addButtons(
        {Bt_CAB = newButton(stage.entry.panel, "Bt_CAB", QStringLiteral("提交施工")),
         Bt_CAA = newButton(stage.entry.panel, "Bt_CAA", QStringLiteral("关闭"))});
    stage.correction.addButtons(
        {Bt_CBA = newButton(stage.correction.panel, "Bt_CBA", QStringLiteral("缴费修改")),
         Bt_CBB = newButton(stage.correction.panel, "Bt_CBB", QStringLiteral("关闭"))});
}

void MeterServiceForm::createConstructionTab()
{
    const QStringList &sub = m_design.subTabs;
    StageTab stage = addStageTab(
        PageControl, {.tab = "Sheet_D", .caption = m_design.tabs.value(3),
                      .listCaption = QStringLiteral("施工用户汇总"), .grid = "SGrid_D",
                      .entry = "Sheet_DA", .entryCaption = sub.value(4), .entryPanel = "Pan_DA",
                      .correction = "Sheet_DB", .correctionCaption = sub.value(5),
                      .correctionPanel = "Pan_DB"});
    Sheet_D = stage.tab;
    SGrid_D = stage.grid;
    Sheet_DA = stage.entry.page;
    Sheet_DB = stage.correction.page;
    const auto fields = [](EntryArea &area, const char *letters, bool fitterEditable,
                           QLineEdit *&customer, QLineEdit *&holder, QLineEdit *&fitter,
                           QLineEdit *&date, QLineEdit *&remark) {
        QWidget *pan = area.panel;
        const auto name = [letters](const char *kind, char letter) {
            return QByteArray(kind) + '_' + letters + letter;
        };
        area.addField(QStringLiteral("用户编号："),
                      customer = newEdit(pan, name("Edit", 'A').constData(), true));
        area.addField(QStringLiteral("户主姓名："),
                      holder = newEdit(pan, name("Edit", 'B').constData(), true));
        area.addField(QStringLiteral("施工人员："),
                      fitter = newEdit(pan, name("Edit", 'C').constData(), !fitterEditable));
        area.addField(QStringLiteral("施工日期："),
                      date = newDateEdit(pan, name("DtEdit", 'A').constData()));
        area.addField(QStringLiteral("施工备注："),
                      remark = newEdit(pan, name("Edit", 'D').constData()), 2);
    };
    // The fitter's box is read-only on the entry page, where SGrid_DClick fills in the operator.
    // Only the correction page lets another name be typed.
    fields(stage.entry, "DA", false, Edit_DAA, Edit_DAB, Edit_DAC, DtEdit_DAA, Edit_DAD);
    fields(stage.correction, "DB", true, Edit_DBA, Edit_DBB, Edit_DBC, DtEdit_DBA, Edit_DBD);
    stage.entry.addButtons(
        {Bt_DAB = newButton(stage.entry.panel, "Bt_DAB", QStringLiteral("提交归档")),
         Bt_DAA = newButton(stage.entry.panel, "Bt_DAA", QStringLiteral("关闭"))});
    stage.correction.addButtons(
        {Bt_DBA = newButton(stage.correction.panel, "Bt_DBA", QStringLiteral("修改施工")),
         Bt_DBB = newButton(stage.correction.panel, "Bt_DBB", QStringLiteral("关闭"))});
}

void MeterServiceForm::createArchiveTab()
{
    // No correction page is asked for: an archived order stands at 已归档 and no list of this screen
    // shows it again.
    StageTab stage = addStageTab(
        PageControl, {.tab = "Sheet_E", .caption = m_design.tabs.value(4),
                      .listCaption = QStringLiteral("归档用户信息汇总"), .grid = "SGrid_E",
                      .entry = "Sheet_EA", .entryCaption = m_design.subTabs.value(6),
                      .entryPanel = "Pan_EA"});
    Sheet_E = stage.tab;
    SGrid_E = stage.grid;
    Sheet_EA = stage.entry.page;
    EntryArea &area = stage.entry;
    QWidget *pan = area.panel;
    area.addField(QStringLiteral("用户编号："), Edit_EAA = newEdit(pan, "Edit_EAA", true));
    area.addField(QStringLiteral("户主姓名："), Edit_EAB = newEdit(pan, "Edit_EAB", true));
    area.addField(QStringLiteral("归档备注："), Edit_EAC = newEdit(pan, "Edit_EAC"), 2);
    area.addButtons({bsSkinButton1 = newButton(pan, "bsSkinButton1", QStringLiteral("提交归档")),
                     bsSkinButton2 = newButton(pan, "bsSkinButton2", QStringLiteral("关闭"))});
}

void MeterServiceForm::connectHandlers()
{
    // A page gets its list and empty boxes when it is shown. The two pages of a stage share one
    // grid, so without this a page could show the orders of its neighbour.
    bindShow(this, Sheet_A, &MeterServiceForm::Sheet_AShow);
    bindShow(this, Sheet_BA, &MeterServiceForm::Sheet_BAShow);
    bindShow(this, Sheet_BB, &MeterServiceForm::Sheet_BBShow);
    bindShow(this, Sheet_CA, &MeterServiceForm::Sheet_CAShow);
    bindShow(this, Sheet_CB, &MeterServiceForm::Sheet_CBShow);
    bindShow(this, Sheet_DA, &MeterServiceForm::Sheet_DAShow);
    bindShow(this, Sheet_DB, &MeterServiceForm::Sheet_DBShow);
    bindShow(this, Sheet_EA, &MeterServiceForm::Sheet_EAShow);
    bind(Bt_AA, &QPushButton::clicked, &MeterServiceForm::Bt_AAClick);
    bind(SGrid_A, &ui::StringGrid::cellClicked, &MeterServiceForm::SGrid_AClick);
    bind(Bt_AB, &QPushButton::clicked, &MeterServiceForm::Bt_ABClick);
    bind(SGrid_B, &ui::StringGrid::cellClicked, &MeterServiceForm::SGrid_BClick);
    bind(Bt_BAB, &QPushButton::clicked, &MeterServiceForm::Bt_BABClick);
    bind(Bt_BBA, &QPushButton::clicked, &MeterServiceForm::Bt_BBAClick);
    bind(SGrid_C, &ui::StringGrid::cellClicked, &MeterServiceForm::SGrid_CClick);
    bind(Bt_CAB, &QPushButton::clicked, &MeterServiceForm::Bt_CABClick);
    bind(Bt_CBA, &QPushButton::clicked, &MeterServiceForm::Bt_CBAClick);
    bind(SGrid_D, &ui::StringGrid::cellClicked, &MeterServiceForm::SGrid_DClick);
    bind(Bt_DAB, &QPushButton::clicked, &MeterServiceForm::Bt_DABClick);
    bind(Bt_DBA, &QPushButton::clicked, &MeterServiceForm::Bt_DBAClick);
    bind(SGrid_E, &ui::StringGrid::cellClicked, &MeterServiceForm::SGrid_EClick);
    bind(bsSkinButton1, &QPushButton::clicked, &MeterServiceForm::bsSkinButton1Click);
    // The close buttons of the five tabs share one handler, because closing does the same from any
    // page.
    for (QPushButton *close :
         {Bt_AC, Bt_BAA, Bt_BBB, Bt_CAA, Bt_CBB, Bt_DAA, Bt_DBB, bsSkinButton2})
        bind(close, &QPushButton::clicked, &MeterServiceForm::Bt_ACClick);
}

void MeterServiceForm::openModule()
{
    // When Sheet_A is already the current page, selecting it changes nothing and shows nothing
    // anew. The reset is therefore called directly.
    PageControl->setCurrentWidget(Sheet_A);
    Sheet_AShow();
}

void MeterServiceForm::Bt_ACClick()
{
    close();
}

// --- statements -------------------------------------------------------------------------

QString MeterServiceForm::list(const QString &columns, const QString &stage) const
{
    return listStatement(*m_design.kind, columns, stage);
}

QString MeterServiceForm::surveyColumns(const QString &stage) const
{
    if (!m_design.withBase)
        return QStringLiteral("用户编号,申请户主,水表编号,水表示数,勘查人员,勘查日期,传票ID");
    // Before the survey the base is the reading the account holds now, which the fee
    // will count from: a plan submitted since the application has moved it on.
    const QString &table = m_design.kind->table;
    // The names passed in carry the order table's name. Bare ones would give "用户编号=用户编号", which
    // compares a column with itself and picks no particular account. From 缴费 on, the stored base
    // is listed, because the charge was counted from it.
    const QString base =
        stage == u"勘查"
            ? heldBaseColumn(accountCondition(table + QStringLiteral(".用户编号"),
                                              table + QStringLiteral(".水表编号")),
                             QStringLiteral("水表底数"))
            : QStringLiteral("水表底数");
    return QStringLiteral("用户编号,申请户主,水表编号,%1,水表示数,勘查人员,勘查日期,传票ID").arg(base);
}

QString MeterServiceForm::paymentColumns() const
{
    // SGrid_CClick depends on these positions: category 4, amount 5, cashier 6 and payment date 7.
    // Only the name of the amount column changes with the order kind, not its place.
    return QStringLiteral("用户编号,申请户主,水表编号,用水性质,%1,收款人员,缴费日期,传票ID")
        .arg(m_design.kind->amountColumn);
}

QString MeterServiceForm::archiveColumns() const
{
    // The archive click copies only columns 1 and 2, so customer number and holder have to stay in
    // front. The rest is there for the operator to look over.
    return QStringLiteral("用户编号,申请户主,水表编号,用水性质,申请理由,勘查人员,勘查日期,%1,收款人员,"
                          "缴费日期,施工人员,施工日期,归档备注,传票ID")
        .arg(m_design.kind->amountColumn);
}

QString MeterServiceForm::updateOrder(const QString &setList, const QString &orderId) const
{
    // The three parts are filled in one pass, so a "%3" typed into a remark inside setList stays
    // text. setList must already be valid SQL, with its values quoted.
    return QStringLiteral("update %1 set %2 where %3;\n")
        .arg(m_design.kind->table, setList, byId(orderId));
}

QString MeterServiceForm::accountCondition(const QString &customer, const QString &meter) const
{
    // A closed account keeps its meter number after the meter went back to stock, so
    // the number alone may also name the account of a later customer.
    const QString state = m_design.scope == SearchScope::Suspended
                              ? QStringLiteral("抄表状态='暂停'")
                              : QStringLiteral("抄表状态<>'销户'");
    // customer and meter are SQL expressions, not raw text: callers pass quoted values, qualified
    // column names or @wo_ variables. An account whose state is null matches neither form of the
    // condition.
    return QStringLiteral("用户编号=%1 and 水表编号=%2 and %3").arg(customer, meter, state);
}

QString MeterServiceForm::lockAccount(const QString &account)
{
    // count(*) returns a row even when nothing matches, so @wo_accounts is set anew each time. A
    // plain select without a row would leave the value an earlier batch had put into the variable.
    return guard::lockInto(QStringLiteral("@wo_accounts"), QStringLiteral("count(*)"),
                           QStringLiteral("G_抄表信息 where ") + account)
           + guard::refuseUnless(QStringLiteral("@wo_accounts > 0"), accountGoneMessage());
}

// --- application ------------------------------------------------------------------------

void MeterServiceForm::Sheet_AShow()
{
    resetSearchGrid(SGrid_A);
    entry::clear({Edit_AA, Edit_AB, Edit_AC, Edit_AD, Edit_AE, Edit_AF, Edit_AG});
}

void MeterServiceForm::Bt_AAClick()
{
    runCustomerSearch(*this, CmbBox_AA, Edit_AA, SGrid_A, m_design.scope);
}

void MeterServiceForm::SGrid_AClick()
{
    // Clearing comes first because copySearchRow writes nothing when no row is picked. Otherwise a
    // click on the header would leave the customer picked before in the boxes. The reason in
    // Edit_AG is kept.
    entry::clear({Edit_AB, Edit_AC, Edit_AD, Edit_AE, Edit_AF});
    copySearchRow(SGrid_A, Edit_AB, Edit_AC, Edit_AD, Edit_AE, Edit_AF);
}

void MeterServiceForm::Bt_ABClick()
{
    // Both boxes are read-only and filled by SGrid_AClick, so an empty one means that no customer
    // has been picked yet.
    const QString customer = Edit_AB->text();
    const QString meter = Edit_AD->text();
    if (customer.isEmpty() || meter.isEmpty()) {
        ShowMessageBox(m_design.applyMessage, QString(), ui::MbOk);
        return;
    }
    if (!entry::checkFields({{Edit_AC, Rule::Text, QStringLiteral("户主姓名"), kNameWidth},
                             {Edit_AE, Rule::Text, QStringLiteral("联系电话"), kNameWidth},
                             {Edit_AF, Rule::Text, QStringLiteral("家庭住址"), kAddressWidth},
                             {DtEdit_AA, Rule::Date, QStringLiteral("申请日期")},
                             {Edit_AG, Rule::Text, QStringLiteral("申请理由"), kReasonWidth}}))
        return;
    const OrderKind &kind = *m_design.kind;
    const QString account = accountCondition(quoted(customer), quoted(meter));
    // The account is locked and checked first, then open orders are looked for, and only then is
    // the order inserted. A refusal by either guard stops the batch before anything is written.
    // The joined values go in as one argument, so a percent sign in typed text is not taken for a
    // placeholder.
    QString batch =
        lockAccount(account)
        // Orders of another customer on a reused meter number do not count.
        + noOtherOpenOrderGuard(kind, QStringLiteral("水表编号"), meter,
                                QStringLiteral("用户编号<>") + quoted(customer), openOrderMessage())
        + QStringLiteral("insert into %1 (用户编号,申请户主,水表编号,联系电话,联系地址,申请理由,"
                         "申请日期,传票状态) values (%2,'勘查');\n")
              .arg(kind.table,
                   QStringList{quoted(customer), quoted(Edit_AC->text()), quoted(meter),
                               quoted(Edit_AE->text()), quoted(Edit_AF->text()),
                               quoted(Edit_AG->text()), quoted(entry::dateOf(DtEdit_AA))}
                       .join(u','));
    // These values are read from the account inside the batch, not from the screen. With a base,
    // the account's reading is stored as the first 水表底数, which the survey replaces with the
    // reading held then.
    const QString taken = m_design.withBase ? QStringLiteral("o.水表底数=g.水表示数,o.用水性质=g.用水性质")
                                            : QStringLiteral("o.用水性质=g.用水性质");
    // last_insert_id() is the order just inserted, so this update has to follow the insert before
    // another insert makes a new number. The state condition is the one in accountCondition,
    // written out again because it needs the alias g.
    batch += QStringLiteral("update %1 o join G_抄表信息 g on g.用户编号=o.用户编号 and "
                            "g.水表编号=o.水表编号 and g.%2 set %3 where o.传票ID=last_insert_id();\n")
                 .arg(kind.table,
                      m_design.scope == SearchScope::Suspended ? QStringLiteral("抄表状态='暂停'")
                                                               : QStringLiteral("抄表状态<>'销户'"),
                      taken)
             + emptySearchStatement(m_design.scope);
    // When the batch is refused, the boxes keep their text, so the operator can correct it and
    // submit again. After a success, the batch's last select returns no rows and empties the
    // search list.
    if (!guard::runGuarded(OperatorName, *pQuery, batch, true))
        return;
    FillGridFromDataSet(*pQuery, SGrid_A);
    entry::clear({Edit_AA, Edit_AB, Edit_AC, Edit_AD, Edit_AE, Edit_AF, Edit_AG});
}

// --- survey -----------------------------------------------------------------------------

void MeterServiceForm::Sheet_BAShow()
{
    // This page lists the orders waiting for a survey; Sheet_BBShow loads those at 缴费 into the
    // same grid. The pick is dropped with the old list, so that a later submit cannot act on an
    // order no longer shown.
    showList(*this, SGrid_B, list(surveyColumns(QStringLiteral("勘查")), QStringLiteral("勘查")));
    clearPick(Edit_BAA);
    entry::clear({Edit_BAA, Edit_BAB, Edit_BAC});
    if (Edit_BAE)
        entry::clear({Edit_BAE});
    // The box is read-only, so the survey is recorded under the name of the operator who is signed
    // in, and the same holds for a correction.
    Edit_BAD->setText(OperatorName);
}

void MeterServiceForm::Sheet_BBShow()
{
    showList(*this, SGrid_B, list(surveyColumns(QStringLiteral("缴费")), QStringLiteral("缴费")));
    clearPick(Edit_BBA);
    entry::clear({Edit_BBA, Edit_BBB, Edit_BBC});
    if (Edit_BBE)
        entry::clear({Edit_BBE});
    Edit_BBD->setText(OperatorName);
}

void MeterServiceForm::SGrid_BClick()
{
    // Both pages use this grid and this handler. The page in front decides which boxes receive the
    // row and which first box keeps the picked order for pickedOrder.
    const bool entryShown = isCurrentPage(Sheet_BA);
    QLineEdit *first = entryShown ? Edit_BAA : Edit_BBA;
    pickOrder(SGrid_B, first);
    // The reading stands three columns before 传票ID in both layouts. With a base the ID is column 8
    // and the reading 5; without one they are 7 and 4, as the column 水表底数 is missing.
    const int key = m_design.withBase ? 8 : 7;
    const int reading = key - 3;
    if (entryShown) {
        // The reading box is not filled on the entry page: it has to be typed from the meter, and
        // the base beside it is only there for comparison.
        copyCells(SGrid_B, {{1, Edit_BAA}, {2, Edit_BAB}});
        if (Edit_BAE)
            copyCells(SGrid_B, {{4, Edit_BAE}});
        return;
    }
    copyCells(SGrid_B, {{1, Edit_BBA}, {2, Edit_BBB}, {reading, Edit_BBC}});
    if (Edit_BBE)
        copyCells(SGrid_B, {{4, Edit_BBE}});
}

// The final charge counts from the reading the account holds now: a plan submitted
// since the application has billed the water up to its reading. While a plan not yet
// submitted holds the meter, that reading is about to move: the survey waits. The
// reading locked becomes the order's base, and @wo_used the water from it to the survey
// reading, across a turn-over of the register as the reading entry counts one. A
// reading that does not follow the base (shownBase, what the list showed, tells a base
// moved meanwhile from a reading typed too low) is refused.
QString MeterServiceForm::heldReadingStatements(const QString &orderId, qint64 reading,
                                                std::optional<qint64> shownBase) const
{
    const OrderKind &kind = *m_design.kind;
    // The condition names variables that the batch sets further on, in the select from the order.
    // Any statement using it has to stand after that select.
    const QString account = accountCondition(QStringLiteral("@wo_customer"),
                                             QStringLiteral("@wo_meter"));
    // The plans are asked for while this text is being built, and the guard on them leads the
    // batch. max() brings the reading down to one row, and an account without a reading counts
    // from 0.
    QString sql =
        billing::refuseWhilePlanHolds(
            billing::unsubmittedPlans(billing::Runner{OperatorName}, *pQuery),
            planBillOfOrder(*m_design.kind, orderId), QStringLiteral("勘查"))
        + QStringLiteral("select 用户编号,水表编号 into @wo_customer,@wo_meter from %1 where %2;\n")
              .arg(kind.table, byId(orderId))
        + lockAccount(account)
        + guard::lockInto(QStringLiteral("@wo_held"), QStringLiteral("max(coalesce(水表示数,0))"),
                          QStringLiteral("G_抄表信息 where ") + account)
        + QStringLiteral("set @wo_used=%1;\n")
              .arg(billing::meterAdvance(QStringLiteral("@wo_held"), QString::number(reading),
                                         billing::largestReading(QStringLiteral("@wo_meter"))));
    // Say the list showed 120, the operator typed 130 and a plan has since moved the account to
    // 140. If no advance can be counted, 140 > 120 gives the "moved" message. With the account
    // still at 120 this guard passes and the next one reports a reading below the base.
    if (shownBase)
        sql += guard::refuseUnless(QStringLiteral("@wo_used is not null or @wo_held <= %1")
                                       .arg(*shownBase),
                                   heldReadingMovedMessage());
    // This must come after the "moved" guard. It tests the same null and would otherwise answer
    // first with the less exact message.
    return sql + guard::refuseUnless(QStringLiteral("@wo_used is not null"), kBelowBase);
}

// Since the survey the plans bill from its reading, which the account holds: a plan
// that holds the meter, or one submitted since, has billed from it, and moving it now
// would bill or charge that water twice or not at all. Until then the fee counts again
// from the order's own base and the account's reading moves with the order's.
QString MeterServiceForm::correctedReadingStatements(const QString &orderId,
                                                     qint64 reading) const
{
    const OrderKind &kind = *m_design.kind;
    const QString account = accountCondition(QStringLiteral("@wo_customer"),
                                             QStringLiteral("@wo_meter"));
    // Take base 120, surveyed reading 150 and corrected reading 155. The account must still hold
    // 150; then 155 - 120 = 35 is charged. If a plan has moved it to 160, the guard refuses. The
    // old reading is selected from the order, so these statements have to run before updateOrder
    // overwrites it.
    return billing::refuseWhilePlanHolds(
               billing::unsubmittedPlans(billing::Runner{OperatorName}, *pQuery),
               planBillOfOrder(kind, orderId),
               [](const QString &) { return surveyBilledSinceMessage(); })
           + QStringLiteral("select 用户编号,水表编号,水表底数,水表示数 into @wo_customer,@wo_meter,"
                            "@wo_base,@wo_surveyed from %1 where %2;\n")
                 .arg(kind.table, byId(orderId))
           + lockAccount(account)
           + guard::lockInto(QStringLiteral("@wo_held"), QStringLiteral("max(coalesce(水表示数,0))"),
                             QStringLiteral("G_抄表信息 where ") + account)
           + guard::refuseUnless(QStringLiteral("@wo_held = @wo_surveyed"),
                                 surveyBilledSinceMessage())
           + QStringLiteral("set @wo_used=%1;\n")
                 .arg(billing::meterAdvance(QStringLiteral("@wo_base"), QString::number(reading),
                                            billing::largestReading(QStringLiteral("@wo_meter"))))
           + guard::refuseUnless(QStringLiteral("@wo_used is not null"), kBelowBase);
}

// Entry and correction share this path and differ in their boxes, in the stage the order must
// stand in and in how the base is found. Both write 缴费 as the stage: the entry moves the order
// forward, the correction leaves it there. After the payment the order is at 施工 and can no longer
// be corrected here.
void MeterServiceForm::commitSurvey(bool correction)
{
    QLineEdit *first = correction ? Edit_BBA : Edit_BAA;
    QLineEdit *holder = correction ? Edit_BBB : Edit_BAB;
    QLineEdit *readingEdit = correction ? Edit_BBC : Edit_BAC;
    QLineEdit *surveyor = correction ? Edit_BBD : Edit_BAD;
    QLineEdit *date = correction ? DtEdit_BBA : DtEdit_BAA;
    QLineEdit *baseEdit = correction ? Edit_BBE : Edit_BAE;
    const QString orderId = pickedOrder(first);
    // A missing reading is reported before a missing pick, so with both absent the operator is
    // told of the reading first.
    if (readingEdit->text().isEmpty()) {
        showTip(kReadingMissing);
        return;
    }
    if (orderId.isEmpty()) {
        showTip(noOrderPickedMessage());
        return;
    }
    if (!entry::checkFields({{readingEdit, Rule::Reading, QStringLiteral("水表示数")},
                             {surveyor, Rule::Text, QStringLiteral("勘查人员"), kSurveyorWidth},
                             {date, Rule::Date, QStringLiteral("勘查时间")}}))
        return;
    // The text is used from here on as a number, in toLongLong() and inside the SQL. It has to
    // pass Rule::Reading above, as toLongLong() would turn other text into 0.
    const QString reading = entry::text(readingEdit);
    QString setList = assignments({{u"水表示数", reading},
                                   {u"勘查人员", entry::text(surveyor)},
                                   {u"勘查日期", entry::dateOf(date)},
                                   {u"传票状态", QStringLiteral("缴费")}});
    // Stays empty for an order kind without a base: its survey records a reading but neither
    // computes a charge nor touches the account.
    QString changes;
    if (m_design.withBase && correction) {
        changes = correctedReadingStatements(orderId, reading.toLongLong());
    } else if (m_design.withBase) {
        bool shown = false;
        // An empty or unreadable base box leaves shown false. The base is then passed as nullopt,
        // and the check for a base moved in the meantime is left out, while the check against the
        // account's reading remains.
        const qint64 base = entry::text(baseEdit).toLongLong(&shown);
        changes = heldReadingStatements(orderId, reading.toLongLong(),
                                        shown ? std::optional(base) : std::nullopt);
        // The order takes the base that was locked, not the one on the screen, so the stored base
        // and the charge rest on the same figure. The variable is set by the statements already in
        // changes.
        setList += QStringLiteral(",水表底数=@wo_held");
    }
    // Never above the register of the order's meter.
    changes += billing::refuseAboveRegister(
        QStringLiteral("(select 水表编号 from %1 where %2)").arg(m_design.kind->table, byId(orderId)),
        reading);
    // Placed after the guards, which still need the order as it was, and before the charge, which
    // fills the amount of the same order.
    changes += updateOrder(setList, orderId);
    // With 30 units used and a price of 2.50, the charge is 75.00. The account's reading then
    // moves to the surveyed one, so the next plan starts from there and does not bill those 30
    // units again.
    if (m_design.withBase) {
        // The final charge: what was used since the last reading, at the category's
        // price; an order whose category has no price keeps the charge it had. The
        // water after the survey reading flows on until the valve is shut: the plans
        // bill it from there.
        changes += QStringLiteral("update %1 o join B_用水性质 c on c.用水性质=o.用水性质 set "
                                  "o.%2=round(@wo_used*c.水费单价,2) where o.%3;\n")
                       .arg(m_design.kind->table, m_design.kind->amountColumn, byId(orderId))
                   + QStringLiteral("update G_抄表信息 set 水表示数=%1 where %2;\n")
                         .arg(quoted(reading),
                              accountCondition(QStringLiteral("@wo_customer"),
                                               QStringLiteral("@wo_meter")));
    }
    const QString stage = correction ? QStringLiteral("缴费") : QStringLiteral("勘查");
    // The return value is not used: the pick and the boxes are dropped whether or not the stage
    // was saved. After a refusal the operator has to pick the order again.
    commitStage(*this, *m_design.kind, orderId, stage, changes,
                list(surveyColumns(stage), stage), SGrid_B);
    clearPick(first);
    entry::clear({first, holder, readingEdit});
    if (baseEdit && !correction)
        entry::clear({baseEdit});
    surveyor->setText(OperatorName);
}

void MeterServiceForm::Bt_BABClick()
{
    commitSurvey(false);
}

void MeterServiceForm::Bt_BBAClick()
{
    commitSurvey(true);
}

// --- payment ----------------------------------------------------------------------------

void MeterServiceForm::Sheet_CAShow()
{
    showList(*this, SGrid_C, list(paymentColumns(), QStringLiteral("缴费")));
    clearPick(Edit_CAA);
    // The cashier is cleared too and only comes back with a pick, when SGrid_CClick fills it in.
    entry::clear({Edit_CAA, Edit_CAB, Edit_CAC, Edit_CAD, Edit_CAE});
}

void MeterServiceForm::Sheet_CBShow()
{
    showList(*this, SGrid_C, list(paymentColumns(), QStringLiteral("施工")));
    clearPick(Edit_CBA);
    entry::clear({Edit_CBA, Edit_CBB, Edit_CBC, Edit_CBD, Edit_CBE});
}

void MeterServiceForm::SGrid_CClick()
{
    if (isCurrentPage(Sheet_CA)) {
        pickOrder(SGrid_C, Edit_CAA);
        // On the entry page the amount is proposed from the order, and the cashier is the operator
        // now signed in, not a name from the list.
        copyCells(SGrid_C, {{1, Edit_CAA}, {2, Edit_CAB}, {4, Edit_CAC}, {5, Edit_CAD}});
        Edit_CAE->setText(OperatorName);
        return;
    }
    pickOrder(SGrid_C, Edit_CBA);
    // A correction starts from what was recorded: cashier and payment date come from the row as
    // well, so correcting the amount alone does not change who took the money or when.
    copyCells(SGrid_C, {{1, Edit_CBA}, {2, Edit_CBB}, {4, Edit_CBC}, {5, Edit_CBD}, {6, Edit_CBE},
                        {7, DtEdit_CBA}});
}

// Writes the payment to the order and to the journal in one batch, so one cannot be saved without
// the other. The entry needs an order at 缴费 and moves it to 施工; the correction needs it at 施工 and
// leaves it there.
void MeterServiceForm::commitPayment(bool correction)
{
    QLineEdit *first = correction ? Edit_CBA : Edit_CAA;
    QLineEdit *holder = correction ? Edit_CBB : Edit_CAB;
    QLineEdit *amountEdit = correction ? Edit_CBD : Edit_CAD;
    QLineEdit *cashierEdit = correction ? Edit_CBE : Edit_CAE;
    QLineEdit *date = correction ? DtEdit_CBA : DtEdit_CAA;
    const QString orderId = pickedOrder(first);
    if (orderId.isEmpty()) {
        showTip(m_design.payMessage);
        return;
    }
    const QString caption = m_design.kind->amountColumn;
    // The amount has its own check before checkFields, so that an empty box is named by the order
    // kind's amount column and gets the focus.
    if (entry::text(amountEdit).isEmpty()) {
        showTip(QStringLiteral("请输入") + caption + QStringLiteral("！"));
        amountEdit->setFocus();
        return;
    }
    // The amount is the journal's 收款金额, which holds whole yuan.
    if (!entry::checkFields({{amountEdit, Rule::WholeYuan, caption, 16},
                             {cashierEdit, Rule::Text, QStringLiteral("收款人员"), kNameWidth},
                             {date, correction ? Rule::CorrectedPaymentDate : Rule::PaymentDate,
                              QStringLiteral("缴费时间")}}))
        return;
    // parse() is dereferenced without a test. That holds only because the whole-yuan rule above
    // has accepted the same text, so the check must stay in front.
    const db::Decimal amount = *db::Decimal::parse(entry::text(amountEdit));
    const QString cashier = entry::text(cashierEdit);
    const QString paidAt = entry::dateOf(date);
    // The amount is joined on separately because its column name comes from the order kind, while
    // the other columns are the same for all kinds.
    QString changes = updateOrder(
        assignments({{u"收款人员", cashier}, {u"缴费日期", paidAt},
                     {u"传票状态", QStringLiteral("施工")}})
            + u',' + m_design.kind->amountColumn + u'=' + quoted(amount.toString()),
        orderId);
    // A correction changes the payment already entered and therefore gets the list of journal
    // tables; a new payment adds a row to the single journal that ensureJournal returns.
    if (correction) {
        changes += paymentCorrection(journalTables(*pQuery), *m_design.kind, orderId, cashier,
                                     amount, paidAt);
    } else {
        // This call runs on pQuery while the batch is still being put together, so the journal is
        // there before commitStage sends the row for it.
        const QString journal = billing::ensureJournal(*pQuery);
        changes += paymentEntry(journal, paymentRow(*m_design.kind, orderId, entry::text(first),
                                                    entry::text(holder), cashier, amount,
                                                    paidAt));
    }
    const QString stage = correction ? QStringLiteral("施工") : QStringLiteral("缴费");
    // The stage passed on is the one the order must have before the change. The same stage is
    // listed afterwards, so an order just paid drops out of the entry list while a corrected one
    // stays.
    commitStage(*this, *m_design.kind, orderId, stage, changes, list(paymentColumns(), stage),
                SGrid_C);
    clearPick(first);
    entry::clear({first, holder, correction ? Edit_CBC : Edit_CAC, amountEdit, cashierEdit});
}

void MeterServiceForm::Bt_CABClick()
{
    commitPayment(false);
}

void MeterServiceForm::Bt_CBAClick()
{
    commitPayment(true);
}

// --- construction -----------------------------------------------------------------------

void MeterServiceForm::Sheet_DAShow()
{
    showList(*this, SGrid_D, list(kConstructionColumns, QStringLiteral("施工")));
    // Dropping the pick and the boxes together matters: boxes still filled would suggest a picked
    // order that pickedOrder no longer returns.
    clearPick(Edit_DAA);
    entry::clear({Edit_DAA, Edit_DAB, Edit_DAC, Edit_DAD});
}

void MeterServiceForm::Sheet_DBShow()
{
    showList(*this, SGrid_D, list(kConstructionColumns, QStringLiteral("归档")));
    clearPick(Edit_DBA);
    entry::clear({Edit_DBA, Edit_DBB, Edit_DBC, Edit_DBD});
}

void MeterServiceForm::SGrid_DClick()
{
    if (isCurrentPage(Sheet_DA)) {
        pickOrder(SGrid_D, Edit_DAA);
        copyCells(SGrid_D, {{1, Edit_DAA}, {2, Edit_DAB}});
        // The fitter's box is read-only on this page, so this is its only source. The remark is
        // emptied so that a text typed for the order picked before does not go to this one.
        Edit_DAC->setText(OperatorName);
        Edit_DAD->clear();
        return;
    }
    pickOrder(SGrid_D, Edit_DBA);
    // The column numbers follow kConstructionColumns. The recorded fitter, remark and date are
    // loaded, so fields that are not changed are written back as they were.
    copyCells(SGrid_D,
              {{1, Edit_DBA}, {2, Edit_DBB}, {5, Edit_DBC}, {6, Edit_DBD}, {7, DtEdit_DBA}});
}

// Records who did the work and when. The entry moves the order from 施工 to 归档, and a correction
// rewrites the same fields of an order already at 归档.
void MeterServiceForm::commitConstruction(bool correction)
{
    QLineEdit *first = correction ? Edit_DBA : Edit_DAA;
    QLineEdit *holder = correction ? Edit_DBB : Edit_DAB;
    QLineEdit *fitter = correction ? Edit_DBC : Edit_DAC;
    QLineEdit *date = correction ? DtEdit_DBA : DtEdit_DAA;
    QLineEdit *remark = correction ? Edit_DBD : Edit_DAD;
    const QString orderId = pickedOrder(first);
    if (orderId.isEmpty()) {
        showTip(m_design.buildMessage);
        return;
    }
    // The fitter's text is checked on the entry page too, where it is the operator's name: it goes
    // into a column of limited width.
    if (!entry::checkFields({{fitter, Rule::Text, QStringLiteral("施工人员"), kNameWidth},
                             {date, Rule::Date, QStringLiteral("施工日期")},
                             {remark, Rule::Text, QStringLiteral("施工备注"), kAddressWidth}}))
        return;
    QString changes = updateOrder(
        assignments({{u"施工人员", entry::text(fitter)}, {u"施工备注", entry::text(remark)},
                     {u"施工日期", entry::dateOf(date)}, {u"传票状态", QStringLiteral("归档")}}),
        orderId);
    // Only the first entry marks the account. A correction may come after a plan has taken the
    // reading that clears the way, and marking again would demand one more reading before the
    // archive.
    if (m_design.withBase && !correction)
        changes += valveShutStatements(orderId);
    const QString stage = correction ? QStringLiteral("归档") : QStringLiteral("施工");
    commitStage(*this, *m_design.kind, orderId, stage, changes, list(kConstructionColumns, stage),
                SGrid_D);
    clearPick(first);
    entry::clear({first, holder, fitter, remark});
}

// The construction shuts the valve: from then on the register stands, and the water up
// to it is billed by the first plan that reads the meter after the shut. A reading a
// plan not yet submitted already holds was taken before it, so the construction waits
// for that plan's submission; a plan that holds the meter unread reads it afterwards.
// An account still in the plans is marked until such a reading; a suspended one (in no
// plan, its valve shut before) is not.
QString MeterServiceForm::valveShutStatements(const QString &orderId) const
{
    // Narrows the guard to plans that have already recorded a reading for this meter. A plan that
    // holds the meter unread does not match, so it does not block the construction. The alias a is
    // the one planBillOfOrder uses for the plan's bill.
    const QString held = planBillOfOrder(*m_design.kind, orderId) + QStringLiteral(" and not ")
                         + billing::unreadCondition(QStringLiteral("a"));
    // The guard comes before the mark, so an account is not marked while an earlier reading still
    // waits for its plan. The update names 抄表状态='正常' on top of the account condition, which leaves
    // a suspended account unmarked. valveShutMark() goes in unquoted because it is already SQL.
    return billing::refuseWhilePlanHolds(
               billing::unsubmittedPlans(billing::Runner{OperatorName}, *pQuery), held,
               [](const QString &planName) { return readBeforeTheShutMessage(planName); })
           + QStringLiteral("select 用户编号,水表编号 into @wo_customer,@wo_meter from %1 where %2;\n")
                 .arg(m_design.kind->table, byId(orderId))
           + QStringLiteral("update G_抄表信息 set 抄表计划=%1 where %2 and 抄表状态='正常';\n")
                 .arg(billing::valveShutMark(),
                      accountCondition(QStringLiteral("@wo_customer"), QStringLiteral("@wo_meter")));
}

void MeterServiceForm::Bt_DABClick()
{
    commitConstruction(false);
}

void MeterServiceForm::Bt_DBAClick()
{
    commitConstruction(true);
}

// --- archive ----------------------------------------------------------------------------

void MeterServiceForm::Sheet_EAShow()
{
    showList(*this, SGrid_E, list(archiveColumns(), QStringLiteral("归档")));
    // The archive works on the order kept with Edit_EAA, so a new list has to start without one.
    clearPick(Edit_EAA);
    entry::clear({Edit_EAA, Edit_EAB, Edit_EAC});
}

void MeterServiceForm::SGrid_EClick()
{
    pickOrder(SGrid_E, Edit_EAA);
    copyCells(SGrid_E, {{1, Edit_EAA}, {2, Edit_EAB}});
}

// Closes the order and carries its result to the account and the meter in one batch. The guards
// check the plans, the account and the meter's state, and with a base also the reading still owed.
// A refusal by one of them leaves the order at 归档.
void MeterServiceForm::bsSkinButton1Click()
{
    const QString orderId = pickedOrder(Edit_EAA);
    if (orderId.isEmpty()) {
        showTip(kPickToArchive);
        return;
    }
    if (!entry::checkFields({{Edit_EAC, Rule::Text, QStringLiteral("归档备注"), kReasonWidth}}))
        return;
    // Taken now because the box is cleared before the closing message, which names the holder.
    const QString holder = entry::text(Edit_EAB);
    const OrderKind &kind = *m_design.kind;
    // The condition includes the state the account has before the archive. Setting accountState
    // can make it stop matching, so the lock and the count of owed readings have to come before
    // that update.
    const QString account = accountCondition(QStringLiteral("@wo_customer"),
                                             QStringLiteral("@wo_meter"));
    // A plan not yet submitted bills the meter from the account's reading: the account
    // changes state only once that plan has rolled its reading forward.
    QString changes =
        billing::refuseWhilePlanHolds(
            billing::unsubmittedPlans(billing::Runner{OperatorName}, *pQuery),
            planBillOfOrder(*m_design.kind, orderId))
        + updateOrder(assignments({{u"传票状态", QStringLiteral("已归档")},
                                 {u"归档备注", entry::text(Edit_EAC)},
                                 {u"归档日期", shortDate(workstation::today())}}),
                    orderId)
        // The stage check has locked the order; its customer meter is what changes.
        + QStringLiteral("select 用户编号,水表编号,水表示数 into @wo_customer,@wo_meter,@wo_reading "
                         "from %1 where %2;\n")
              .arg(kind.table, byId(orderId))
        + lockAccount(account)
        + guard::lockInto(QStringLiteral("@wo_meter_elsewhere"), QStringLiteral("count(*)"),
                          QStringLiteral("E_水表信息 where 水表编号=@wo_meter and "
                                         "coalesce(水表状态,'') not in (%1)")
                              .arg(stateList(kHeldByCustomer)))
        + guard::refuseUnless(QStringLiteral("@wo_meter_elsewhere = 0"), meterElsewhereMessage());
    // The two branches differ in the reading. With a base, the survey and later plans have already
    // moved it, and writing @wo_reading again could set it back behind a plan: surveyed at 150,
    // read at 158 after the shut, it has to stay 158. Without a base, the surveyed reading first
    // reaches the account here.
    if (m_design.withBase) {
        // The water up to the shut valve is the next plan's to bill: the account leaves
        // the plans only once a plan has read it after the shut. Its reading stays where
        // that plan left it, the register's standing reading.
        changes += guard::lockInto(QStringLiteral("@wo_owing"), QStringLiteral("count(*)"),
                                   QStringLiteral("G_抄表信息 where %1 and 抄表计划=%2")
                                       .arg(account, billing::valveShutMark()))
                   + guard::refuseUnless(QStringLiteral("@wo_owing = 0"),
                                         readingAfterTheShutMessage())
                   + QStringLiteral("update G_抄表信息 set 抄表状态=%1 where %2;\n")
                         .arg(quoted(m_design.accountState), account);
    } else {
        // A resumption goes back into service from the reading found on site.
        changes += QStringLiteral("update G_抄表信息 set 抄表状态=%1,水表示数=@wo_reading where %2;\n")
                       .arg(quoted(m_design.accountState), account);
    }
    // The meter's state changes last, after the guard has compared the old one with
    // kHeldByCustomer. A meter that is not in the register matches no row here, and the guard lets
    // it pass as well, since it counts 0.
    changes += QStringLiteral("update E_水表信息 set 水表状态=%1 where 水表编号=@wo_meter;\n")
                   .arg(quoted(m_design.meterState));
    // The list loaded afterwards shows the orders still at 归档, so an order archived here
    // disappears from it.
    const bool done = commitStage(*this, kind, orderId, QStringLiteral("归档"), changes,
                                  list(archiveColumns(), QStringLiteral("归档")), SGrid_E);
    clearPick(Edit_EAA);
    entry::clear({Edit_EAA, Edit_EAB, Edit_EAC});
    // Only this step reports success, and only when commitStage returned true; the boxes were
    // already emptied in either case.
    if (done)
        showTip(QStringLiteral("用户") + holder + m_design.doneText);
}

} // namespace workorder
