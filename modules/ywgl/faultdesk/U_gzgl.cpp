/*
 * Takes the replacement of a faulty meter through an order in F_故障营业 whose state goes from 勘查 over
 * 缴费, 施工 and 归档 to 已归档. Showing a page lists the orders of one state, a grid click picks one, and
 * the button builds a single SQL batch that reads values into @fd_ variables, checks them and then
 * writes. The correction pages use the same grids but list orders that are one state further on.
 * The account itself is changed only by the archive, which puts the new meter in the broken one's
 * place. Statements in a batch rely on variables set earlier in it, so their order matters.
 */
#include "modules/ywgl/faultdesk/U_gzgl.h"

#include "runtime/U_subsoft.h"
#include "runtime/billing/journal.h"
#include "runtime/billing/meteradvance.h"
#include "runtime/billing/plantables.h"
#include "runtime/billing/registerlimit.h"
#include "runtime/dateentry.h"
#include "runtime/entrychecks.h"
#include "runtime/formhelpers.h"
#include "runtime/guardedbatch.h"
#include "runtime/meterstock.h"
#include "runtime/moduleentry.h"
#include "runtime/workorder/customersearch.h"
#include "runtime/workorder/sheet.h"
#include "runtime/workorder/workorder.h"

#include "platform/db/decimal.h"
#include "platform/ui/dialogs.h"
#include "platform/ui/stringgrid.h"

#include <QComboBox>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpression>
#include <QTabWidget>
#include <QVBoxLayout>

using entry::Rule;
using entry::dateOf;
using workorder::assignments;

namespace {

// The lists, the guards and the stage commits take the order kind from here. Several statements
// below name F_故障营业 directly, so exchanging the kind alone would not move the form to another
// table.
const workorder::OrderKind &kind()
{
    return workorder::faultyMeter();
}

// The %1 is the fourth column, the base, which surveyList fills in. SGrid_BClick copies cells by
// their position in this list, counted from 1: 4 is the base and 5 the reading.
const QString kSurveyColumns =
    QStringLiteral("用户编号,申请户主,坏表编号,%1,坏表示数,勘查人员,勘查日期,传票ID");
// SGrid_CClick takes columns 4 to 9, from 用水性质 to 缴费日期, by position, so a new column belongs after
// them or the numbers there have to change too.
const QString kPaymentColumns = QStringLiteral(
    "用户编号,申请户主,坏表编号,用水性质,已用水量,材料费用,合计费用,收款人员,缴费日期,传票ID");
// Columns 3 to 6 are copied by position in SGrid_DClick, with the new meter's number before its
// base.
const QString kConstructionColumns =
    QStringLiteral("用户编号,申请户主,新表编号,新表底数,施工人员,施工日期,传票ID");
const QString kArchiveColumns = QStringLiteral(
    "用户编号,申请户主,坏表编号,申请理由,坏表底数,坏表示数,勘查人员,用水性质,合计费用,收款人员,"
    "新表编号,施工人员,归档备注,传票ID");

// Columns of the archive list that the archive relies on (counted from 1).
constexpr int kArchiveCustomer = 1;
constexpr int kArchiveBrokenMeter = 3;
// 新表编号 is the eleventh name in kArchiveColumns. A column put in before it would make the archive
// compare and move the wrong value.
constexpr int kArchiveNewMeter = 11;

const QString kPrintQuestion = QStringLiteral("你是否需要打印报勘察单？");
const QString kPickForPayment = QStringLiteral("你还没选择需要交费的故障用户！");
const QString kPickForConstruction = QStringLiteral("你还没选择需要施工的故障用户！");
const QString kChooseNewMeter = QStringLiteral("请选择库存中的水表作为新表编号！");
// Shown when the volume comes out as null, which is how a reading that cannot follow the account's
// reading is recognised.
const QString kBelowBase = QStringLiteral("你输入的坏表示数小于上次抄表底数，请查实后重新输入！");

// Both the stage lists and the accounts: a meter number can come back into service for
// another customer after a closure, so a reading account is always found by customer
// and meter together, and a closed ("销户") account is never touched again.
// customer and meter are SQL (quoted values, columns or variables).
QString accountCondition(const QString &customer, const QString &meter)
{
    // A null state compared with <> gives null, and the row would drop out as if the account were
    // closed. The coalesce turns it into an empty text, so an account without a state counts as
    // open.
    return QStringLiteral("用户编号=%1 and 水表编号=%2 and coalesce(抄表状态,'')<>'销户'")
        .arg(customer, meter);
}

QString openAccount(const QString &customer, const QString &meter)
{
    // The text starts with the table name, to stand after from, and ends in a plain chain of and
    // conditions, so a caller can add another, as swapStatements does for 抄表状态='暂停'.
    return QStringLiteral("G_抄表信息 where ") + accountCondition(quoted(customer), quoted(meter));
}

// The account of the order whose customer and broken meter a batch read into these
// variables.
const QString kOrderAccount = QStringLiteral("G_抄表信息 where ")
                              + accountCondition(QStringLiteral("@fd_customer"),
                                                 QStringLiteral("@fd_meter"));

QString list(const QString &columns, const QString &stage)
{
    return workorder::listStatement(kind(), columns, stage);
}

// Before the survey the base shown is the reading the account holds now, which the
// survey counts from.
QString surveyList(const QString &stage)
{
    const QString base = QStringLiteral("坏表底数");
    // Once an order is surveyed, its own 坏表底数 holds the reading the survey counted from, so the
    // correction list shows the stored column. The order's columns carry their table name in the
    // condition because the account has columns of the same names.
    return list(kSurveyColumns.arg(stage == u"勘查"
                                       ? workorder::heldBaseColumn(
                                             accountCondition(QStringLiteral("F_故障营业.用户编号"),
                                                              QStringLiteral("F_故障营业.坏表编号")),
                                             base)
                                       : base),
                stage);
}

// The broken meter's customer, number and base into @fd_customer, @fd_meter, @fd_base,
// and its largest reading into @fd_largest.
QString readOrder(const QString &order)
{
    // This has to run before kOrderAccount or advance is used: the first needs @fd_customer and
    // @fd_meter, the second @fd_largest. The largest reading comes second because it is looked up
    // by the meter number just read.
    return QStringLiteral("select 用户编号,坏表编号,坏表底数 into @fd_customer,@fd_meter,@fd_base "
                          "from F_故障营业 where %1;\n"
                          "set @fd_largest=%2;\n")
        .arg(order, billing::largestReading(QStringLiteral("@fd_meter")));
}

QString advance(const QString &from, const QString &to)
{
    // Gives an SQL expression, not a number. from and to may be columns, variables or figures, and
    // the callers take a null result as a reading that cannot follow from.
    return billing::meterAdvance(from, to, QStringLiteral("@fd_largest"));
}

// The used volume counts from the reading the account holds now, locked into @fd_held
// (without an open account, from the base the application took): a plan submitted since
// the application has billed the water up to it. It becomes the order's base; @fd_used
// is the water from there to reading, across a turn-over of the register as the reading
// entry counts one. A suspension's or closure's survey has moved the account's reading
// to where its fee charged the water up to.
QString surveyedVolume(const QString &orderId, const QString &reading)
{
    // If the application took the base 100, a plan has since moved the account to 103 and the
    // survey reads 104, then @fd_held is 103 and @fd_used is 1, not 4. The max over no open
    // account gives null, so coalesce goes on to the order's base and at last to 0.
    return readOrder(workorder::byId(orderId))
           + guard::lockInto(QStringLiteral("@fd_held"),
                             QStringLiteral("coalesce(max(水表示数),@fd_base,0)"), kOrderAccount)
           + QStringLiteral("set @fd_used=%1;\n").arg(advance(QStringLiteral("@fd_held"), reading))
           + guard::refuseUnless(QStringLiteral("@fd_used is not null"), kBelowBase);
}

QString updateOrder(const QString &setList, const QString &orderId)
{
    // Both values go into one arg call, which fills the places in a single pass. With two calls
    // one after the other, a %2 typed into a remark would be taken for a place to fill.
    return QStringLiteral("update F_故障营业 set %1 where %2;\n")
        .arg(setList, workorder::byId(orderId));
}

std::optional<qint64> wholeNumber(const QString &text)
{
    // An optional sign and one to nine digits, so the conversion cannot overflow. "100" gives 100,
    // while an empty text or "12.5" gives nothing.
    static const QRegularExpression whole(QStringLiteral("^[+-]?[0-9]{1,9}$"));
    if (!whole.match(text).hasMatch())
        return std::nullopt;
    return text.toLongLong();
}

} // namespace

TGzglFrm::TGzglFrm()
{
    setObjectName(QStringLiteral("GzglFrm"));
    setWindowTitle(QStringLiteral("故障管理"));
    PageControl = named(new QTabWidget(this), "PageControl");
    (new QVBoxLayout(this))->addWidget(PageControl);
    createApplicationTab();
    createSurveyTab();
    createPaymentTab();
    createConstructionTab();
    createArchiveTab();
    // The widget pointers are set by the five builders above, so the handlers are connected last.
    connectHandlers();
}

// --- building the screen ----------------------------------------------------------------

void TGzglFrm::createApplicationTab()
{
    const workorder::SearchTab page =
        workorder::addSearchTab(PageControl, QStringLiteral("故障申请"));
    Sheet_A = page.tab;
    CmbBox_AA = page.column;
    Edit_AA = page.value;
    Bt_AA = page.find;
    SGrid_A = page.grid;
    workorder::resetSearchGrid(SGrid_A);

    // The customer and the meter are those of the picked search row: they cannot be
    // typed, so an order always names a customer meter on the books.
    workorder::EntryArea area = workorder::addArea(page.holder, "Pan_AD", 3);
    Pan_AD = area.panel;
    area.addField(QStringLiteral("用户编号："), Edit_AB = newEdit(Pan_AD, "Edit_AB", true));
    area.addField(QStringLiteral("户主姓名："), Edit_AC = newEdit(Pan_AD, "Edit_AC"));
    area.addField(QStringLiteral("坏表编号："), Edit_AD = newEdit(Pan_AD, "Edit_AD", true));
    area.addField(QStringLiteral("联系电话："), Edit_AE = newEdit(Pan_AD, "Edit_AE"));
    area.addField(QStringLiteral("申请日期："), DtEdit_AA = newDateEdit(Pan_AD, "DtEdit_AA"));
    area.addField(QStringLiteral("家庭住址："), Edit_AF = newEdit(Pan_AD, "Edit_AF"), 3);
    area.addField(QStringLiteral("申请理由："), Edit_AG = newEdit(Pan_AD, "Edit_AG"), 3);
    area.addButtons({Bt_AB = newButton(Pan_AD, "Bt_AB", QStringLiteral("提交勘查")),
                     Bt_AC = newButton(Pan_AD, "Bt_AC", QStringLiteral("关闭"))});
}

void TGzglFrm::createSurveyTab()
{
    workorder::StageTab stage = workorder::addStageTab(
        PageControl, {.tab = "Sheet_B", .caption = QStringLiteral("故障勘查"),
                      .listCaption = QStringLiteral("勘查用户汇总"), .grid = "SGrid_B",
                      .entry = "Sheet_BA", .entryCaption = QStringLiteral("录入故障勘查信息"),
                      .entryPanel = "Pan_BA", .correction = "Sheet_BB",
                      .correctionCaption = QStringLiteral("修改故障勘查信息"),
                      .correctionPanel = "Pan_BB"});
    Sheet_B = stage.tab;
    SGrid_B = stage.grid;
    Sheet_BA = stage.entry.page;
    Sheet_BB = stage.correction.page;
    // The members are references to the form's own pointers, so the assignments in the loop set
    // Edit_BAA, Edit_BBA and the others directly. The object names stand in the order customer,
    // holder, base, reading, surveyor, date and are picked by index, so both orders must stay in
    // step.
    struct Area
    {
        workorder::EntryArea &area;
        QLineEdit *&customer, *&holder, *&base, *&reading;
        QComboBox *&surveyor;
        QLineEdit *&date;
        const char *names[6];
    };
    for (const Area &a :
         {Area{stage.entry, Edit_BAA, Edit_BAB, Edit_BAE, Edit_BAC, CmbBox_BAD, DtEdit_BAA,
               {"Edit_BAA", "Edit_BAB", "Edit_BAE", "Edit_BAC", "CmbBox_BAD", "DtEdit_BAA"}},
          Area{stage.correction, Edit_BBA, Edit_BBB, Edit_BBE, Edit_BBC, CmbBox_BBD,
               DtEdit_BBA,
               {"Edit_BBA", "Edit_BBB", "Edit_BBE", "Edit_BBC", "CmbBox_BBD", "DtEdit_BBA"}}}) {
        QWidget *pan = a.area.panel;
        a.area.addField(QStringLiteral("用户编号："), a.customer = newEdit(pan, a.names[0], true));
        a.area.addField(QStringLiteral("户主姓名："), a.holder = newEdit(pan, a.names[1], true));
        // The base cannot be typed because the server counts from the account's own reading; a
        // figure entered here would have no effect on the volume.
        a.area.addField(QStringLiteral("坏表底数："), a.base = newEdit(pan, a.names[2], true));
        a.area.addField(QStringLiteral("坏表示数："), a.reading = newEdit(pan, a.names[3]));
        a.area.addField(QStringLiteral("勘查人员："), a.surveyor = newCombo(pan, a.names[4]));
        a.area.addField(QStringLiteral("勘查时间："), a.date = newDateEdit(pan, a.names[5]));
    }
    stage.entry.addButtons(
        {Bt_BAB = newButton(stage.entry.panel, "Bt_BAB", QStringLiteral("提交缴费")),
         Bt_BAA = newButton(stage.entry.panel, "Bt_BAA", QStringLiteral("关闭"))});
    stage.correction.addButtons(
        {Bt_BBA = newButton(stage.correction.panel, "Bt_BBA", QStringLiteral("勘查修改")),
         Bt_BBB = newButton(stage.correction.panel, "Bt_BBB", QStringLiteral("关闭"))});
}

void TGzglFrm::createPaymentTab()
{
    workorder::StageTab stage = workorder::addStageTab(
        PageControl, {.tab = "Sheet_C", .caption = QStringLiteral("故障缴费"),
                      .listCaption = QStringLiteral("交费用户汇总"), .grid = "SGrid_C",
                      .entry = "Sheet_CA", .entryCaption = QStringLiteral("录入故障缴费信息"),
                      .entryPanel = "Pan_CA", .correction = "Sheet_CB",
                      .correctionCaption = QStringLiteral("修改故障缴费信息"),
                      .correctionPanel = "Pan_CB"});
    Sheet_C = stage.tab;
    SGrid_C = stage.grid;
    Sheet_CA = stage.entry.page;
    Sheet_CB = stage.correction.page;
    // The used volume is shown for the record; the fee alone is money (the volume is
    // billed as extra volume in the next reading plan), so both totals follow their
    // fee and cannot be typed.
    workorder::EntryArea &e = stage.entry;
    QWidget *pan = e.panel;
    e.addField(QStringLiteral("用户编号："), Edit_CAA = newEdit(pan, "Edit_CAA", true));
    e.addField(QStringLiteral("户主姓名："), Edit_CAB = newEdit(pan, "Edit_CAB", true));
    e.addField(QStringLiteral("用水性质："), Edit_CAC = newEdit(pan, "Edit_CAC", true));
    e.addField(QStringLiteral("已用水量："), Edit_CAD = newEdit(pan, "Edit_CAD", true));
    e.addField(QStringLiteral("材料费用："), Edit_CAE = newEdit(pan, "Edit_CAE"));
    e.addField(QStringLiteral("合计费用："), Edit_CAF = newEdit(pan, "Edit_CAF", true));
    e.addField(QStringLiteral("收款人员："), CmbBox_CAG = newCombo(pan, "CmbBox_CAG"));
    e.addField(QStringLiteral("缴费时间："), DtEdit_CAA = newDateEdit(pan, "DtEdit_CAA"));
    e.addButtons({Bt_CAB = newButton(pan, "Bt_CAB", QStringLiteral("提交施工")),
                  Bt_CAA = newButton(pan, "Bt_CAA", QStringLiteral("关闭"))});
    workorder::EntryArea &c = stage.correction;
    // From here on new widgets belong to the correction page; without this they would be created
    // on the entry page's panel.
    pan = c.panel;
    c.addField(QStringLiteral("用户编号："), Edit_CBA = newEdit(pan, "Edit_CBA", true));
    c.addField(QStringLiteral("户主姓名："), Edit_CBB = newEdit(pan, "Edit_CBB", true));
    c.addField(QStringLiteral("用水性质："), Edit_CBC = newEdit(pan, "Edit_CBC", true));
    c.addField(QStringLiteral("已用水量："), Edit_CBD = newEdit(pan, "Edit_CBD", true));
    c.addField(QStringLiteral("材料费用："), Edit_CBE = newEdit(pan, "Edit_CBE"));
    c.addField(QStringLiteral("合计费用："), Edit_CBF = newEdit(pan, "Edit_CBF", true));
    c.addField(QStringLiteral("收款人员："), CmbBox_CBG = newCombo(pan, "CmbBox_CBG"));
    c.addField(QStringLiteral("缴费时间："), DtEdit_CBA = newDateEdit(pan, "DtEdit_CBA"));
    c.addButtons({Bt_CBA = newButton(pan, "Bt_CBA", QStringLiteral("缴费修改")),
                  Bt_CBB = newButton(pan, "Bt_CBB", QStringLiteral("关闭"))});
    // A picked order starts with the fee 0, and a typed amount is meant to replace that figure,
    // not to be added to it.
    entry::selectWholeOnFocus({Edit_CAE, Edit_CBE});
}

void TGzglFrm::createConstructionTab()
{
    workorder::StageTab stage = workorder::addStageTab(
        PageControl, {.tab = "Sheet_D", .caption = QStringLiteral("故障施工"),
                      .listCaption = QStringLiteral("施工用户汇总"), .grid = "SGrid_D",
                      .entry = "Sheet_DA", .entryCaption = QStringLiteral("录入故障施工信息"),
                      .entryPanel = "Pan_DA", .correction = "Sheet_DB",
                      .correctionCaption = QStringLiteral("修改故障施工信息"),
                      .correctionPanel = "Pan_DB"});
    Sheet_D = stage.tab;
    SGrid_D = stage.grid;
    Sheet_DA = stage.entry.page;
    Sheet_DB = stage.correction.page;
    workorder::EntryArea &e = stage.entry;
    QWidget *pan = e.panel;
    e.addField(QStringLiteral("用户编号："), Edit_DAA = newEdit(pan, "Edit_DAA", true));
    e.addField(QStringLiteral("户主姓名："), Edit_DAB = newEdit(pan, "Edit_DAB", true));
    e.addField(QStringLiteral("新表编号："), CmbBox_DAA = newCombo(pan, "CmbBox_DAA"));
    e.addField(QStringLiteral("新表底数："), Edit_DAC = newEdit(pan, "Edit_DAC"));
    e.addField(QStringLiteral("施工人员："), CmbBox_DAD = newCombo(pan, "CmbBox_DAD"));
    e.addField(QStringLiteral("施工日期："), DtEdit_DAA = newDateEdit(pan, "DtEdit_DAA"));
    e.addButtons({Bt_DAB = newButton(pan, "Bt_DAB", QStringLiteral("提交归档")),
                  Bt_DAA = newButton(pan, "Bt_DAA", QStringLiteral("关闭"))});
    workorder::EntryArea &c = stage.correction;
    pan = c.panel;
    c.addField(QStringLiteral("用户编号："), Edit_DBA = newEdit(pan, "Edit_DBA", true));
    c.addField(QStringLiteral("户主姓名："), Edit_DBB = newEdit(pan, "Edit_DBB", true));
    c.addField(QStringLiteral("新表编号："), CmbBox_DBA = newCombo(pan, "CmbBox_DBA"));
    c.addField(QStringLiteral("新表底数："), Edit_DBC = newEdit(pan, "Edit_DBC"));
    c.addField(QStringLiteral("施工人员："), CmbBox_DBD = newCombo(pan, "CmbBox_DBD"));
    c.addField(QStringLiteral("施工日期："), DtEdit_DBA = newDateEdit(pan, "DtEdit_DBA"));
    c.addButtons({Bt_DBA = newButton(pan, "Bt_DBA", QStringLiteral("修改施工")),
                  Bt_DBB = newButton(pan, "Bt_DBB", QStringLiteral("关闭"))});
}

void TGzglFrm::createArchiveTab()
{
    // The archive has no correction page: its batch sets the state to 已归档, and none of the lists
    // here asks for that state.
    workorder::StageTab stage = workorder::addStageTab(
        PageControl, {.tab = "Sheet_E", .caption = QStringLiteral("检验归档"),
                      .listCaption = QStringLiteral("归档用户信息汇总"), .grid = "SGrid_E",
                      .entry = "Sheet_EA", .entryCaption = QStringLiteral("故障用户信息归档"),
                      .entryPanel = "Pan_EA", .columns = 2});
    Sheet_E = stage.tab;
    SGrid_E = stage.grid;
    Sheet_EA = stage.entry.page;
    workorder::EntryArea &area = stage.entry;
    QWidget *pan = area.panel;
    area.addField(QStringLiteral("用户编号："), Edit_EAA = newEdit(pan, "Edit_EAA", true));
    area.addField(QStringLiteral("户主姓名："), Edit_EAB = newEdit(pan, "Edit_EAB", true));
    area.addField(QStringLiteral("归档备注："), Edit_EAC = newEdit(pan, "Edit_EAC"), 2);
    area.addField(QString(), new QLabel(QStringLiteral("说明：归档备注中填写贴补水量说明"), pan),
                  2);
    area.addButtons({bsSkinButton1 = newButton(pan, "bsSkinButton1", QStringLiteral("提交归档")),
                     bsSkinButton3 = newButton(pan, "bsSkinButton3", QStringLiteral("提交刷新")),
                     bsSkinButton2 = newButton(pan, "bsSkinButton2", QStringLiteral("关闭"))});
}

void TGzglFrm::connectHandlers()
{
    // The handlers hang on the entry and correction pages, not on the stage tab around them,
    // because both pages share one grid and list orders of different states. Moving between them
    // therefore has to read the list again.
    workorder::bindShow(this, Sheet_A, &TGzglFrm::Sheet_AShow);
    workorder::bindShow(this, Sheet_BA, &TGzglFrm::Sheet_BAShow);
    workorder::bindShow(this, Sheet_BB, &TGzglFrm::Sheet_BBShow);
    workorder::bindShow(this, Sheet_CA, &TGzglFrm::Sheet_CAShow);
    workorder::bindShow(this, Sheet_CB, &TGzglFrm::Sheet_CBShow);
    workorder::bindShow(this, Sheet_DA, &TGzglFrm::Sheet_DAShow);
    workorder::bindShow(this, Sheet_DB, &TGzglFrm::Sheet_DBShow);
    workorder::bindShow(this, Sheet_EA, &TGzglFrm::Sheet_EShow);
    bind(Bt_AA, &QPushButton::clicked, &TGzglFrm::Bt_AAClick);
    bind(SGrid_A, &ui::StringGrid::cellClicked, &TGzglFrm::SGrid_AClick);
    bind(Bt_AB, &QPushButton::clicked, &TGzglFrm::Bt_ABClick);
    bind(SGrid_B, &ui::StringGrid::cellClicked, &TGzglFrm::SGrid_BClick);
    bind(Bt_BAB, &QPushButton::clicked, &TGzglFrm::Bt_BABClick);
    bind(Bt_BBA, &QPushButton::clicked, &TGzglFrm::Bt_BBAClick);
    bind(SGrid_C, &ui::StringGrid::cellClicked, &TGzglFrm::SGrid_CClick);
    // Enter in the fee box sends both signals, so the total is settled and the focus moves on to
    // the date; leaving the box by mouse or Tab settles the total alone.
    bind(Edit_CAE, &QLineEdit::editingFinished, &TGzglFrm::Edit_CAEExit);
    bind(Edit_CAE, &QLineEdit::returnPressed, &TGzglFrm::Edit_CAEKeyPress);
    bind(Edit_CBE, &QLineEdit::editingFinished, &TGzglFrm::Edit_CBEExit);
    // textEdited answers to typing only, not to setText. Picking an order or emptying the page
    // therefore does not recalculate the total, and those steps set both boxes themselves.
    bind(Edit_CAE, &QLineEdit::textEdited, [this] { showTotal(Edit_CAE, Edit_CAF); });
    bind(Edit_CBE, &QLineEdit::textEdited, [this] { showTotal(Edit_CBE, Edit_CBF); });
    bind(Bt_CAB, &QPushButton::clicked, &TGzglFrm::Bt_CABClick);
    bind(Bt_CBA, &QPushButton::clicked, &TGzglFrm::Bt_CBAClick);
    bind(SGrid_D, &ui::StringGrid::cellClicked, &TGzglFrm::SGrid_DClick);
    // This signal also comes when the program fills, sets or empties the box, so the handler runs
    // in those cases too. SGrid_DClick depends on its order for that reason.
    bind(CmbBox_DAA, &QComboBox::editTextChanged, &TGzglFrm::CmbBox_DAAChange);
    bind(Bt_DAB, &QPushButton::clicked, &TGzglFrm::Bt_DABClick);
    bind(Bt_DBA, &QPushButton::clicked, &TGzglFrm::Bt_DBAClick);
    bind(SGrid_E, &ui::StringGrid::cellClicked, &TGzglFrm::SGrid_EClick);
    bind(bsSkinButton1, &QPushButton::clicked, &TGzglFrm::bsSkinButton1Click);
    // The refresh button does the same as showing the page, so a row already picked and a remark
    // already typed are dropped.
    bind(bsSkinButton3, &QPushButton::clicked, &TGzglFrm::Sheet_EShow);
    for (QPushButton *close :
         {Bt_AC, Bt_BAA, Bt_BBB, Bt_CAA, Bt_CBB, Bt_DAA, Bt_DBB, bsSkinButton2})
        bind(close, &QPushButton::clicked, &TGzglFrm::Bt_ACClick);
}

// --- opening ---------------------------------------------------------------------------

void TGzglFrm::openModule()
{
    // The staff lists are filled once at opening. The pages later only put a name into these boxes
    // or empty them.
    workorder::fillStaffLists(*this, {CmbBox_BAD, CmbBox_BBD, CmbBox_CAG, CmbBox_CBG,
                                      CmbBox_DAD, CmbBox_DBD});
    PageControl->setCurrentWidget(Sheet_A);
    Sheet_AShow();
}

void TGzglFrm::Bt_ACClick()
{
    close();
}

// --- application ------------------------------------------------------------------------

void TGzglFrm::clearApplication()
{
    // The hints go with the texts because Bt_ABClick takes the customer and the meter from the
    // hints. If they stayed, a submit without a new pick would apply for the previous customer.
    entry::clear({Edit_AA, Edit_AB, Edit_AC, Edit_AD, Edit_AE, Edit_AF, Edit_AG});
    setHint(Edit_AB, QString());
    setHint(Edit_AD, QString());
}

void TGzglFrm::Sheet_AShow()
{
    workorder::resetSearchGrid(SGrid_A);
    clearApplication();
}

void TGzglFrm::Bt_AAClick()
{
    workorder::runCustomerSearch(*this, CmbBox_AA, Edit_AA, SGrid_A,
                                 workorder::SearchScope::NotClosed);
}

void TGzglFrm::SGrid_AClick()
{
    if (pickedRow(SGrid_A) < 0)
        return;
    // The holder, phone and address are only a starting point and reach the order as they then
    // stand in the boxes. The customer and the meter are also kept as hints, which the submit
    // reads.
    workorder::copySearchRow(SGrid_A, Edit_AB, Edit_AC, Edit_AD, Edit_AE, Edit_AF);
    setHint(Edit_AB, entry::text(Edit_AB));
    setHint(Edit_AD, entry::text(Edit_AD));
}

// Opens an order for the picked customer meter. The checks, the insert and the statement that
// empties the search list form one batch, so a refusal by a check comes before the order is
// written.
void TGzglFrm::Bt_ABClick()
{
    const QString customer = hint(Edit_AB);
    const QString meter = hint(Edit_AD);
    if (customer.isEmpty() || meter.isEmpty()) {
        ShowMessageBox(QStringLiteral("请选择申请水表故障的用户！"), QString(), ui::MbOk);
        return;
    }
    if (!entry::checkFields({{Edit_AC, Rule::Text, QStringLiteral("户主姓名"), 16},
                             {Edit_AE, Rule::Text, QStringLiteral("联系电话"), 16},
                             {Edit_AF, Rule::Text, QStringLiteral("家庭住址"), 50},
                             {Edit_AG, Rule::Text, QStringLiteral("申请理由"), 60},
                             {DtEdit_AA, Rule::Date, QStringLiteral("申请日期")}}))
        return;
    // The base reading and the category are those of this customer's own account at
    // this moment; the account must still be open, and the meter have no other order
    // of this customer under way (two replacements of one meter would swap the account
    // twice). An order a former customer left open on a reused number, which can never
    // be archived onto a closed account, does not count. An account never read has
    // the base 0, so its order can be surveyed.
    const QString account = openAccount(customer, meter);
    // The seven entered values fill the columns up to 申请日期. The base and the category are selected
    // from the account in the same statement, so they are what the account holds at that moment
    // and not what the search list showed earlier. The limit keeps it to one order even if two
    // account rows match.
    const QString batch =
        guard::lockInto(QStringLiteral("@fd_accounts"), QStringLiteral("count(*)"), account)
        + guard::refuseUnless(QStringLiteral("@fd_accounts > 0"),
                              QStringLiteral("该用户的这只水表已经销户或不在抄表信息中，"
                                             "不能申请故障换表！"))
        + workorder::noOtherOpenOrderGuard(kind(), QStringLiteral("坏表编号"), meter,
                                           QStringLiteral("用户编号<>") + quoted(customer),
                                           QStringLiteral("该水表已经有一张没有归档的故障传票，"
                                                          "不能重复申请！"))
        + QStringLiteral("insert into F_故障营业 (用户编号,申请户主,坏表编号,联系电话,联系地址,"
                         "申请理由,申请日期,坏表底数,用水性质,传票状态) select %1,coalesce(水表示数,0),"
                         "用水性质,'勘查' from %2 limit 1;\n")
              .arg(QStringList{quoted(customer), quoted(entry::text(Edit_AC)), quoted(meter),
                               quoted(entry::text(Edit_AE)), quoted(entry::text(Edit_AF)),
                               quoted(entry::text(Edit_AG)), quoted(dateOf(DtEdit_AA))}
                       .join(u','),
                   account)
        + workorder::emptySearchStatement(workorder::SearchScope::NotClosed);
    // A refused application leaves the page as it is, so the operator can correct it and submit
    // again.
    if (!guard::runGuarded(OperatorName, *pQuery, batch, true))
        return;
    FillGridFromDataSet(*pQuery, SGrid_A);
    // The insert hands back no id, so the new order is found as the highest 传票ID of this customer
    // and meter; earlier orders of the same pair have lower ones.
    offerSheet(1, QStringLiteral("传票ID=(select max(传票ID) from F_故障营业 where 用户编号=%1 "
                                 "and 坏表编号=%2)")
                      .arg(quoted(customer), quoted(meter)));
    clearApplication();
}

// --- survey -----------------------------------------------------------------------------

void TGzglFrm::Sheet_BAShow()
{
    // The entry page lists the orders still waiting for a survey. The pick is dropped along with
    // the texts, because the rows it pointed to have just been replaced.
    workorder::showList(*this, SGrid_B, surveyList(QStringLiteral("勘查")));
    workorder::clearPick(Edit_BAA);
    entry::clear({Edit_BAA, Edit_BAB, Edit_BAC, Edit_BAE});
    entry::setText(CmbBox_BAD, OperatorName);
}

void TGzglFrm::Sheet_BBShow()
{
    // The correction page lists orders that are surveyed but not yet paid. After the payment an
    // order stands at 施工 and its survey can no longer be changed here.
    workorder::showList(*this, SGrid_B, surveyList(QStringLiteral("缴费")));
    workorder::clearPick(Edit_BBA);
    entry::clear({Edit_BBA, Edit_BBB, Edit_BBC, Edit_BBE});
    entry::setText(CmbBox_BBD, OperatorName);
}

void TGzglFrm::SGrid_BClick()
{
    // One grid serves both pages, so the page in front decides which edits are filled. On the
    // entry page the reading is left for the surveyor to type; on the correction page the stored
    // one is copied from column 5.
    if (workorder::isCurrentPage(Sheet_BA)) {
        workorder::pickOrder(SGrid_B, Edit_BAA);
        workorder::copyCells(SGrid_B, {{1, Edit_BAA}, {2, Edit_BAB}, {4, Edit_BAE}});
        return;
    }
    workorder::pickOrder(SGrid_B, Edit_BBA);
    workorder::copyCells(SGrid_B, {{1, Edit_BBA}, {2, Edit_BBB}, {4, Edit_BBE}, {5, Edit_BBC}});
}

// Serves both survey pages: correction chooses the widgets and the state the order must still be
// in. Either way the volume is counted afresh from the account's reading and the order ends at 缴费,
// which for a correction is the state it already had. With the account at 103, a reading corrected
// from 104 to 106 changes the volume from 1 to 3.
void TGzglFrm::commitSurvey(bool correction)
{
    QLineEdit *first = correction ? Edit_BBA : Edit_BAA;
    QLineEdit *reading = correction ? Edit_BBC : Edit_BAC;
    QLineEdit *base = correction ? Edit_BBE : Edit_BAE;
    QComboBox *surveyor = correction ? CmbBox_BBD : CmbBox_BAD;
    QLineEdit *date = correction ? DtEdit_BBA : DtEdit_BAA;
    // An empty reading has to be refused here. At construction an empty base is taken as 0, but a
    // survey reading of 0 would be counted as a real one.
    if (entry::text(reading).isEmpty()) {
        showTip(QStringLiteral("你还没有输入坏表的示数，请输入坏表的示数！"));
        return;
    }
    if (!entry::checkFields({{reading, Rule::Reading, QStringLiteral("坏表示数")},
                             {surveyor, Rule::Text, QStringLiteral("勘查人员"), 50},
                             {date, Rule::Date, QStringLiteral("勘查时间")}}))
        return;
    const QString orderId = workorder::pickedOrder(first);
    if (orderId.isEmpty()) {
        showTip(workorder::noOrderPickedMessage());
        return;
    }
    // Only the presence of a whole number is checked. The figure itself goes no further, since the
    // batch counts from @fd_held.
    const std::optional<qint64> baseValue = wholeNumber(entry::text(base));
    if (!baseValue) {
        showTip(QStringLiteral("该传票没有坏表底数，不能计算已用水量！"));
        return;
    }
    // The entry and the correction both store the volume used since the last reading:
    // the archive carries it into the next reading plan as extra volume, which the plan
    // bills as water.
    const QString typed = QString::number(billing::readingValue(entry::text(reading)));
    // The limit of the register is checked first, then the volume is worked out, and only then is
    // the order written. The last two columns are added outside assignments because they take the
    // variables @fd_held and @fd_used set just before, not entered texts.
    const QString changes =
        billing::refuseAboveRegister(
            QStringLiteral("(select 坏表编号 from F_故障营业 where %1)").arg(workorder::byId(orderId)),
            typed)
        + surveyedVolume(orderId, typed)
        + updateOrder(assignments({{u"坏表示数", entry::text(reading)},
                                   {u"勘查人员", entry::text(surveyor)},
                                   {u"勘查日期", dateOf(date)},
                                   {u"传票状态", QStringLiteral("缴费")}})
                          + QStringLiteral(",坏表底数=@fd_held,已用水量=@fd_used"),
                      orderId);
    // The state in which the order has to be found, and also the list shown afterwards. The new
    // state is part of the changes above.
    const QString stage = correction ? QStringLiteral("缴费") : QStringLiteral("勘查");
    const bool done = workorder::commitStage(*this, kind(), orderId, stage, changes,
                                             surveyList(stage), SGrid_B);
    // The sheet is offered after a first entry only, not after a correction.
    if (done && !correction)
        offerSheet(2, workorder::byId(orderId));
    // The pick and the reading are dropped whether or not the commit went through, so a refused
    // survey starts again from a click in the list.
    workorder::clearPick(first);
    entry::clear({first, correction ? Edit_BBB : Edit_BAB, reading});
    if (!correction)
        entry::clear({base});
    entry::setText(surveyor, OperatorName);
}

void TGzglFrm::Bt_BABClick()
{
    commitSurvey(false);
}

void TGzglFrm::Bt_BBAClick()
{
    commitSurvey(true);
}

// --- payment ----------------------------------------------------------------------------

void TGzglFrm::Sheet_CAShow()
{
    // Lists the surveyed orders awaiting their fee. The cashier stays empty until an order is
    // picked, when SGrid_CClick puts in the operator.
    workorder::showList(*this, SGrid_C, list(kPaymentColumns, QStringLiteral("缴费")));
    workorder::clearPick(Edit_CAA);
    entry::clear({Edit_CAA, Edit_CAB, Edit_CAC, Edit_CAD, Edit_CAE, Edit_CAF, CmbBox_CAG});
}

void TGzglFrm::Sheet_CBShow()
{
    workorder::showList(*this, SGrid_C, list(kPaymentColumns, QStringLiteral("施工")));
    workorder::clearPick(Edit_CBA);
    entry::clear({Edit_CBA, Edit_CBB, Edit_CBC, Edit_CBD, Edit_CBE, Edit_CBF, CmbBox_CBG});
}

void TGzglFrm::SGrid_CClick()
{
    if (workorder::isCurrentPage(Sheet_CA)) {
        // Without a picked order the fee must stay empty: the zeros below would look like an
        // amount ready to be paid.
        if (!workorder::pickOrder(SGrid_C, Edit_CAA))
            return;
        workorder::copyCells(SGrid_C, {{1, Edit_CAA}, {2, Edit_CAB}, {4, Edit_CAC}, {5, Edit_CAD}});
        entry::setText(Edit_CAE, QStringLiteral("0"));
        entry::setText(Edit_CAF, QStringLiteral("0"));
        entry::setText(CmbBox_CAG, OperatorName);
        return;
    }
    // A correction starts from what was paid, so the stored fee, total, cashier and date are
    // copied from columns 6 to 9.
    workorder::pickOrder(SGrid_C, Edit_CBA);
    workorder::copyCells(SGrid_C, {{1, Edit_CBA}, {2, Edit_CBB}, {4, Edit_CBC}, {5, Edit_CBD},
                                   {6, Edit_CBE}, {7, Edit_CBF}, {8, CmbBox_CBG},
                                   {9, DtEdit_CBA}});
}

// The total follows the fee key by key. While the fee holds no amount the payment would
// take (no number, cents, below zero) the total stays empty rather than show a figure
// nobody will be charged; an empty fee counts as 0, as the payment takes it.
void TGzglFrm::showTotal(QLineEdit *fee, QLineEdit *total)
{
    QString sum;
    // A fee of 120 shows the total 120, an empty fee shows 0, and 12.5 shows nothing because it
    // has cents. The amount is parsed only once the rule has found no problem, and reading the
    // parsed value without a check depends on that.
    if (!entry::problem({fee, Rule::WholeYuan, QStringLiteral("材料费用"), 18}))
        sum = db::Decimal::parse(entry::numberOrZero(fee))->toString();
    entry::setText(total, sum);
}

void TGzglFrm::takeFeeAsTotal(QLineEdit *fee, QLineEdit *total)
{
    // The 0 is written into the box only when it is left or the payment is sent. While the user
    // types, showTotal runs alone, so a fee just erased is not filled in again under the cursor.
    if (entry::text(fee).isEmpty())
        entry::setText(fee, QStringLiteral("0"));
    showTotal(fee, total);
}

void TGzglFrm::Edit_CAEExit()
{
    takeFeeAsTotal(Edit_CAE, Edit_CAF);
}

void TGzglFrm::Edit_CAEKeyPress()
{
    DtEdit_CAA->setFocus();
}

void TGzglFrm::Edit_CBEExit()
{
    takeFeeAsTotal(Edit_CBE, Edit_CBF);
}

// Takes the payment of a picked order or corrects it. The entry moves the order from 缴费 to 施工 and
// adds a row to the journal; the correction leaves it at 施工 and changes the row that is already
// there. The order and the journal are changed by the same batch, because a fee held by only one
// of them would leave the two apart.
void TGzglFrm::commitPayment(bool correction)
{
    QLineEdit *first = correction ? Edit_CBA : Edit_CAA;
    QLineEdit *fee = correction ? Edit_CBE : Edit_CAE;
    QLineEdit *total = correction ? Edit_CBF : Edit_CAF;
    QComboBox *cashier = correction ? CmbBox_CBG : CmbBox_CAG;
    QLineEdit *date = correction ? DtEdit_CBA : DtEdit_CAA;
    const QString orderId = workorder::pickedOrder(first);
    if (orderId.isEmpty()) {
        showTip(kPickForPayment);
        return;
    }
    if (entry::text(fee).isEmpty())
        entry::setText(fee, QStringLiteral("0"));
    // The total cannot be typed: it is the fee, whatever the box showed.
    takeFeeAsTotal(fee, total);
    // Both amounts are whole yuan: the total is the journal's 收款金额.
    if (!entry::checkFields({{fee, Rule::WholeYuan, QStringLiteral("材料费用"), 18},
                             {total, Rule::WholeYuan, QStringLiteral("合计费用"), 18},
                             {cashier, Rule::Text, QStringLiteral("收款人员"), 16},
                             {date, correction ? Rule::CorrectedPaymentDate : Rule::PaymentDate,
                              QStringLiteral("缴费时间")}}))
        return;
    if (entry::text(total).isEmpty()) {
        showTip(QStringLiteral("请输入合计费用！"));
        total->setFocus();
        return;
    }
    // The parsed value is used without a check, so this line must stay behind the field checks and
    // the test for an empty total.
    const db::Decimal amount = *db::Decimal::parse(entry::text(total));
    const QString paidAt = dateOf(date);
    QString changes = updateOrder(
        assignments({{u"材料费用", entry::text(fee)}, {u"合计费用", amount.toString(0)},
                     {u"收款人员", entry::text(cashier)}, {u"缴费日期", paidAt},
                     {u"传票状态", QStringLiteral("施工")}}),
        orderId);
    // A correction is given the set of journal tables because the payment was booked earlier and
    // its row has to be found. A new payment writes to the one table named by ensureJournal, which
    // is called before the batch is run.
    if (correction) {
        changes += workorder::paymentCorrection(workorder::journalTables(*pQuery), kind(),
                                                orderId, entry::text(cashier), amount, paidAt);
    } else {
        const QString journal = billing::ensureJournal(*pQuery);
        changes += workorder::paymentEntry(
            journal, workorder::paymentRow(kind(), orderId, entry::text(Edit_CAA),
                                           entry::text(Edit_CAB), entry::text(cashier), amount,
                                           paidAt));
    }
    // The state before the change: a payment needs an order still at 缴费, a correction one that is
    // still at 施工. After the construction is entered, the payment can no longer be corrected here.
    const QString stage = correction ? QStringLiteral("施工") : QStringLiteral("缴费");
    const bool done = workorder::commitStage(*this, kind(), orderId, stage, changes,
                                             list(kPaymentColumns, stage), SGrid_C);
    if (done && !correction)
        offerSheet(3, workorder::byId(orderId));
    workorder::clearPick(first);
    if (correction)
        entry::clear({Edit_CBA, Edit_CBB, Edit_CBC, Edit_CBD, Edit_CBE, Edit_CBF, CmbBox_CBG});
    else
        entry::clear({Edit_CAA, Edit_CAB, Edit_CAC, Edit_CAD, Edit_CAE, Edit_CAF, CmbBox_CAG});
}

void TGzglFrm::Bt_CABClick()
{
    commitPayment(false);
}

void TGzglFrm::Bt_CBAClick()
{
    commitPayment(true);
}

// --- construction -----------------------------------------------------------------------

void TGzglFrm::Sheet_DAShow()
{
    // Lists the paid orders whose new meter has yet to be fitted.
    workorder::showList(*this, SGrid_D, list(kConstructionColumns, QStringLiteral("施工")));
    workorder::clearPick(Edit_DAA);
    entry::clear({Edit_DAA, Edit_DAB, Edit_DAC, CmbBox_DAA, CmbBox_DAD});
}

void TGzglFrm::Sheet_DBShow()
{
    // Orders at 归档 have their new meter but are not archived yet, and only for these can the
    // construction be corrected.
    workorder::showList(*this, SGrid_D, list(kConstructionColumns, QStringLiteral("归档")));
    workorder::clearPick(Edit_DBA);
    entry::clear({Edit_DBA, Edit_DBB, Edit_DBC, CmbBox_DBA, CmbBox_DBD});
    // The hint holds the meter the picked order had. Left over from an earlier pick, it would name
    // the wrong meter to put back into stock.
    setHint(CmbBox_DBA, QString());
}

void TGzglFrm::SGrid_DClick()
{
    // The stock is read again at every pick; filling a box empties its text, so the
    // order's values are copied after.
    workorder::fillPickLists(
        *this,
        QStringLiteral("select 水表编号 from E_水表信息 where 水表状态='正品' order by 水表编号"),
        {CmbBox_DAA, CmbBox_DBA});
    if (workorder::isCurrentPage(Sheet_DA)) {
        workorder::pickOrder(SGrid_D, Edit_DAA);
        // Setting the meter number runs CmbBox_DAAChange, which overwrites the base with the one
        // from stock. The base is therefore listed after the number, so that the order's own value
        // is the one that stays.
        workorder::copyCells(SGrid_D,
                             {{1, Edit_DAA}, {2, Edit_DAB}, {3, CmbBox_DAA}, {4, Edit_DAC}});
        entry::setText(CmbBox_DAD, OperatorName);
        return;
    }
    workorder::pickOrder(SGrid_D, Edit_DBA);
    workorder::copyCells(SGrid_D, {{1, Edit_DBA}, {2, Edit_DBB}, {3, CmbBox_DBA}, {4, Edit_DBC},
                                   {5, CmbBox_DBD}, {6, DtEdit_DBA}});
    // Keeps the meter the order holds now. Bt_DBAClick compares it with the number then chosen and
    // gives it back to stock if the two differ.
    setHint(CmbBox_DBA, entry::text(CmbBox_DBA));
}

// Proposes the stock record's 初始示数 as the base of the new meter. It runs at each change of the
// text, so while a number is being typed, or once the box is emptied, no meter may match and the
// base is cleared.
void TGzglFrm::CmbBox_DAAChange()
{
    LogAndOpen(OperatorName, *pQuery,
               QStringLiteral("select 初始示数 from E_水表信息 where 水表编号=%1")
                   .arg(quoted(CmbBox_DAA->currentText())));
    pQuery->first();
    Edit_DAC->setText(pQuery->eof() ? QString() : pQuery->field(0).asString());
}

// Records the new meter on the order and takes it out of stock. The customer's account keeps the
// broken meter until the archive, so an order left at this point has changed nothing on the
// account.
void TGzglFrm::Bt_DABClick()
{
    const QString orderId = workorder::pickedOrder(Edit_DAA);
    if (orderId.isEmpty()) {
        showTip(kPickForConstruction);
        return;
    }
    const QString meter = entry::text(CmbBox_DAA);
    if (meter.isEmpty()) {
        showTip(kChooseNewMeter);
        return;
    }
    if (!entry::checkFields(
            {{CmbBox_DAA, Rule::Text, QStringLiteral("新表编号"), meterstock::kNumberWidth},
             {Edit_DAC, Rule::Reading, QStringLiteral("新表底数")},
             {CmbBox_DAD, Rule::Text, QStringLiteral("施工人员"), 16},
             {DtEdit_DAA, Rule::Date, QStringLiteral("施工日期")}}))
        return;
    // The meter leaves stock only while it is still there: one meter never goes to two
    // orders, and a typed number must name a meter in stock. An empty base is 0.
    const QString base = entry::text(Edit_DAC).isEmpty() ? QStringLiteral("0")
                                                         : entry::text(Edit_DAC);
    // The stock move comes first, so a meter that is no longer in stock stops the batch before the
    // order names it. The base is then held against the new meter's own register, not the broken
    // one's.
    const QString changes =
        meterstock::move(meter, meterstock::kInStock, meterstock::kIssued)
        + billing::refuseAboveRegister(quoted(meter), QString::number(billing::readingValue(base)))
        + updateOrder(assignments({{u"新表编号", meter}, {u"新表底数", base},
                                   {u"施工人员", entry::text(CmbBox_DAD)},
                                   {u"施工日期", dateOf(DtEdit_DAA)},
                                   {u"传票状态", QStringLiteral("归档")}}),
                      orderId);
    // The order must still be at 施工; if it was handled elsewhere meanwhile, it is no longer in the
    // state this entry expects.
    if (workorder::commitStage(*this, kind(), orderId, QStringLiteral("施工"), changes,
                               list(kConstructionColumns, QStringLiteral("施工")), SGrid_D))
        offerSheet(4, workorder::byId(orderId));
    workorder::clearPick(Edit_DAA);
    entry::clear({Edit_DAA, Edit_DAB, Edit_DAC, CmbBox_DAA, CmbBox_DAD});
}

// Changes the construction of an order that waits for its archive. If another meter is chosen, the
// stock is changed along with the order, so the meter given up can be issued again.
void TGzglFrm::Bt_DBAClick()
{
    const QString orderId = workorder::pickedOrder(Edit_DBA);
    if (orderId.isEmpty()) {
        showTip(kPickForConstruction);
        return;
    }
    const QString meter = entry::text(CmbBox_DBA);
    // The number comes from the hint set at the pick, since the box itself may already show the
    // new choice.
    const QString earlier = hint(CmbBox_DBA).trimmed();
    if (meter.isEmpty()) {
        showTip(kChooseNewMeter);
        return;
    }
    if (!entry::checkFields(
            {{CmbBox_DBA, Rule::Text, QStringLiteral("新表编号"), meterstock::kNumberWidth},
             {Edit_DBC, Rule::Reading, QStringLiteral("新表底数")},
             {CmbBox_DBD, Rule::Text, QStringLiteral("施工人员"), 16},
             {DtEdit_DBA, Rule::Date, QStringLiteral("施工日期")}}))
        return;
    // The meter given back is the one the list showed; the order must still hold it.
    QString changes =
        guard::lockInto(QStringLiteral("@fd_same_meter"), QStringLiteral("count(*)"),
                        QStringLiteral("F_故障营业 where %1 and coalesce(新表编号,'')=%2")
                            .arg(workorder::byId(orderId), quoted(earlier)))
        + guard::refuseUnless(QStringLiteral("@fd_same_meter > 0"),
                              workorder::orderMovedMessage());
    // With the meter unchanged both moves have to be left out: it is already issued, and taking it
    // from stock a second time would be refused. When M5 is replaced by M6, M5 goes back into
    // stock and M6 is issued. An order that held no meter has nothing to give back.
    if (meter != earlier) {
        if (!earlier.isEmpty())
            changes += meterstock::move(earlier, meterstock::kIssued, meterstock::kInStock);
        changes += meterstock::move(meter, meterstock::kInStock, meterstock::kIssued);
    }
    const QString base = entry::text(Edit_DBC).isEmpty() ? QStringLiteral("0")
                                                         : entry::text(Edit_DBC);
    // The limit is checked for an unchanged meter too, because its base may have been corrected.
    changes += billing::refuseAboveRegister(quoted(meter), QString::number(billing::readingValue(base)));
    changes += updateOrder(assignments({{u"新表编号", meter}, {u"新表底数", base},
                                        {u"施工人员", entry::text(CmbBox_DBD)},
                                        {u"施工日期", dateOf(DtEdit_DBA)},
                                        {u"传票状态", QStringLiteral("归档")}}),
                           orderId);
    workorder::commitStage(*this, kind(), orderId, QStringLiteral("归档"), changes,
                           list(kConstructionColumns, QStringLiteral("归档")), SGrid_D);
    workorder::clearPick(Edit_DBA);
    entry::clear({Edit_DBA, Edit_DBB, Edit_DBC, CmbBox_DBA, CmbBox_DBD});
    setHint(CmbBox_DBA, QString());
}

// --- archive ----------------------------------------------------------------------------

void TGzglFrm::Sheet_EShow()
{
    workorder::showList(*this, SGrid_E, list(kArchiveColumns, QStringLiteral("归档")));
    workorder::clearPick(Edit_EAA);
    // The three numbers go with the pick; a leftover set would belong to an order that is no
    // longer chosen.
    m_archivePick = {};
    entry::clear({Edit_EAA, Edit_EAB, Edit_EAC});
}

void TGzglFrm::SGrid_EClick()
{
    // Emptied before the pick is tried, so that a click on a row without an order does not leave
    // the numbers of the one picked before.
    m_archivePick = {};
    if (!workorder::pickOrder(SGrid_E, Edit_EAA))
        return;
    workorder::copyCells(SGrid_E, {{1, Edit_EAA}, {2, Edit_EAB}});
    const int row = pickedRow(SGrid_E);
    // The customer and both meters are kept as the list showed them. swapStatements has the server
    // compare them with the order, so a change made since the list was read is noticed.
    m_archivePick = {SGrid_E->cell(kArchiveCustomer, row).trimmed(),
                     SGrid_E->cell(kArchiveBrokenMeter, row).trimmed(),
                     SGrid_E->cell(kArchiveNewMeter, row).trimmed()};
}

// A plan submitted since the survey has billed the broken meter up to the reading it
// rolled forward: the used volume counts from that reading, the one the account holds now
// (@fd_held, which becomes the order's base), so no water is billed twice. A reading held
// beyond the broken meter's last one (or one that does not follow the base) cannot be
// squared with the survey: refused.
QString TGzglFrm::usedSinceTheBooksReading(const QString &orderId)
{
    const QString order = workorder::byId(orderId);
    const QString base = QStringLiteral("coalesce(@fd_base,0)");
    // With the base 100 and the last reading 120, the survey stored a volume of 20. If a plan has
    // since billed up to 110, @fd_since is 10 and @fd_used 20, so the order gets the base 110 and
    // the volume 10. An account at 125 gives 25 against 20 and is refused. If nothing was billed,
    // @fd_since is 0 and the volume stays 20. The old base is read before the update at the end
    // replaces it.
    return readOrder(order)
           + guard::lockInto(QStringLiteral("@fd_held"), QStringLiteral("max(coalesce(水表示数,0))"),
                             kOrderAccount)
           + QStringLiteral("select %1,%2 into @fd_since,@fd_used from F_故障营业 where %3;\n")
                 .arg(advance(base, QStringLiteral("@fd_held")),
                      advance(base, QStringLiteral("坏表示数")), order)
           + guard::refuseUnless(
               QStringLiteral("@fd_since <= @fd_used"),
               QStringLiteral("该水表申请换表后已经按抄表计划抄表提交,账上示数不在坏表底数和坏表示数"
                              "之间,本次归档没有保存,请核实坏表示数后在勘查更正中修改！"))
           + updateOrder(QStringLiteral("坏表底数=@fd_held,已用水量=@fd_used-@fd_since"), orderId);
}

// Builds the archive batch: first the checks, then the order, the account, the archive row, the
// balances and the stock. The used volume and the remark must be on the order before the account
// update, which copies both from there. usedSinceTheBooksReading must also come before it, because
// it finds the account by the broken meter's number and needs the old reading. With 4 already held
// as extra volume and 10 used, the account ends at 14.
QString TGzglFrm::swapStatements(const QString &orderId, const QString &note) const
{
    // The balance statements cover two cases. If the broken meter's row holds 30 and the customer
    // already has a row of 5 under the new number, that row becomes 35, the old one is deleted,
    // and the renaming finds nothing. Without such a row the first two statements change nothing,
    // and the last one gives the old row the new number.
    const ArchivePick &pick = m_archivePick;
    const QString order = workorder::byId(orderId);
    // This text finds the account by the broken meter, so it works only in statements that run
    // before the account takes the new number. For the same reason the suspended state is read
    // into @fd_suspended early; the new meter's stock state is set from it at the very end.
    const QString account = openAccount(pick.customer, pick.brokenMeter);
    // The whole swap is refused unless the order still names what the list showed (a
    // construction correction may have changed the new meter meanwhile), the new meter
    // is still issued for it, and the customer's account is still open. A suspended
    // account stays suspended, with its new meter. An extra volume the account already
    // holds is not billed yet: the used volume is added to it, not put in its place.
    return guard::lockInto(QStringLiteral("@fd_same_order"), QStringLiteral("count(*)"),
                           QStringLiteral("F_故障营业 where %1 and 用户编号=%2 and 坏表编号=%3 "
                                          "and 新表编号=%4")
                               .arg(order, quoted(pick.customer), quoted(pick.brokenMeter),
                                    quoted(pick.newMeter)))
        + guard::refuseUnless(QStringLiteral("@fd_same_order > 0"),
                              workorder::orderMovedMessage())
        + guard::lockInto(QStringLiteral("@fd_accounts"), QStringLiteral("count(*)"), account)
        + guard::refuseUnless(QStringLiteral("@fd_accounts > 0"),
                              QStringLiteral("该用户的这只水表已经销户或不在抄表信息中，"
                                             "不能换表归档！"))
        + guard::lockInto(QStringLiteral("@fd_suspended"), QStringLiteral("count(*)"),
                          account + QStringLiteral(" and 抄表状态='暂停'"))
        + meterstock::expectState(pick.newMeter, {meterstock::kIssued})
        + usedSinceTheBooksReading(orderId)
        + updateOrder(assignments({{u"传票状态", QStringLiteral("已归档")}, {u"归档备注", note}}),
                      orderId)
        + QStringLiteral("update G_抄表信息 g join F_故障营业 f on f.%1 set "
                         "g.贴补水量=ifnull(g.贴补水量,0)+f.已用水量,g.水表编号=f.新表编号,"
                         "g.水表示数=f.新表底数,"
                         "g.抄表状态=if(g.抄表状态='暂停','暂停','正常'),g.贴补说明=f.归档备注 "
                         "where g.用户编号=f.用户编号 and g.水表编号=f.坏表编号 and "
                         "coalesce(g.抄表状态,'')<>'销户';\n")
              .arg(order)
        + QStringLiteral("insert into F_故障归档 (用户编号,坏表编号,新表编号,新表示数,贴补水量,"
                         "贴补说明) select 用户编号,坏表编号,新表编号,新表底数,已用水量,归档备注 "
                         "from F_故障营业 where %1;\n")
              .arg(order)
        // The balance goes with the customer to the new meter. A row the customer already
        // holds under the new number (a closed account of its own on it) takes it in, so a
        // customer meter keeps one balance row: an installation or a reversal changes
        // every row it finds, and would change both.
        + guard::lockInto(QStringLiteral("@fd_carried"), QStringLiteral("sum(预存金额)"),
                          QStringLiteral("E_预存水费 where 用户编号=%1 and 水表编号=%2")
                              .arg(quoted(pick.customer), quoted(pick.brokenMeter)))
        + guard::lockInto(QStringLiteral("@fd_new_balances"), QStringLiteral("count(*)"),
                          QStringLiteral("E_预存水费 where 用户编号=%1 and 水表编号=%2")
                              .arg(quoted(pick.customer), quoted(pick.newMeter)))
        + QStringLiteral("update E_预存水费 set 预存金额=预存金额+@fd_carried where 用户编号=%2 and "
                         "水表编号=%1 and @fd_carried is not null;\n"
                         "delete from E_预存水费 where 用户编号=%2 and 水表编号=%3 and "
                         "@fd_new_balances>0;\n"
                         "update E_预存水费 set 水表编号=%1 where 用户编号=%2 and 水表编号=%3;\n")
              .arg(quoted(pick.newMeter), quoted(pick.customer), quoted(pick.brokenMeter))
        // The prepayments go with the balance they make up: a reversal of one of them
        // takes it back from the balance the bills use, not from the broken meter's.
        + QStringLiteral("update E_预存流水 set 水表编号=%1 where 用户编号=%2 and 水表编号=%3;\n")
              .arg(quoted(pick.newMeter), quoted(pick.customer), quoted(pick.brokenMeter))
        + meterstock::moveWhileIn(pick.brokenMeter,
                                  {meterstock::kInService, meterstock::kResumed,
                                   meterstock::kSuspended},
                                  meterstock::kAwaitingReturn)
        + QStringLiteral("update E_水表信息 set 水表状态=if(@fd_suspended>0,%1,%2) "
                         "where 水表编号=%3;\n")
              .arg(quoted(meterstock::kSuspended), quoted(meterstock::kInService),
                   quoted(pick.newMeter));
}

// Archives the picked order. The order, the remark and the new meter are checked before the plans
// are looked up and the batch is built, so these refusals leave the database alone and the page as
// it stands.
void TGzglFrm::bsSkinButton1Click()
{
    const QString orderId = workorder::pickedOrder(Edit_EAA);
    const QString note = entry::text(Edit_EAC);
    if (orderId.isEmpty()) {
        showTip(QStringLiteral("请在上方列表中选择你需要归档的客户"));
        return;
    }
    // The remark may not be empty because the archive also stores it on the account as 贴补说明,
    // beside the extra volume it explains.
    if (note.isEmpty()) {
        showTip(QStringLiteral("请输入备注说明，也就是水量贴补说明！"));
        return;
    }
    if (!entry::checkFields({{Edit_EAC, Rule::Text, QStringLiteral("归档备注"), 60}}))
        return;
    // The swap needs a number to put in the broken meter's place. The column is empty when the
    // list showed an order without a new meter.
    if (m_archivePick.newMeter.isEmpty()) {
        showTip(QStringLiteral("该传票还没有登记新表编号，不能归档！"));
        return;
    }
    // The name is taken now because the edits are emptied before the closing message uses it.
    const QString holder = entry::text(Edit_EAB);
    // The columns carry the prefix a because the condition is put into a statement built by
    // refuseWhilePlanHolds, so the prefix has to match the name used there.
    const QString heldByPlan = QStringLiteral("a.用户编号=%1 and a.水表编号=%2")
                                   .arg(quoted(m_archivePick.customer),
                                        quoted(m_archivePick.brokenMeter));
    // A plan not yet submitted that holds the broken meter stops the archive, since the swap would
    // change the account's meter number while the plan still has the old one. The check stands
    // before the swap, so nothing has been changed when it refuses.
    const QString changes =
        billing::refuseWhilePlanHolds(
            billing::unsubmittedPlans(billing::Runner{OperatorName}, *pQuery), heldByPlan)
        + swapStatements(orderId, note);
    const bool done =
        workorder::commitStage(*this, kind(), orderId, QStringLiteral("归档"), changes,
                               list(kArchiveColumns, QStringLiteral("归档")), SGrid_E);
    if (done)
        offerSheet(5, workorder::byId(orderId));
    // The pick goes after a refusal as well, so the next attempt starts with the numbers the list
    // then shows.
    workorder::clearPick(Edit_EAA);
    m_archivePick = {};
    entry::clear({Edit_EAA, Edit_EAB, Edit_EAC});
    if (done)
        showTip(QStringLiteral("用户") + holder + QStringLiteral("故障已经成功排除！"));
}

// --- the sheet --------------------------------------------------------------------------

void TGzglFrm::offerSheet(int stage, const QString &orderCondition)
{
    // Any answer but yes ends here, before the order is read. The change itself was stored before
    // the question, so declining the sheet does not undo it.
    if (ShowMessageBox(kPrintQuestion, QStringLiteral("提示"), ui::MbYesNo) != ui::IdYes)
        return;
    // The page is drawn by a callback that gets only the page, so the stage, the row and the title
    // must be in the members before printSheet is called. The row is read after the commit and
    // therefore holds what the stage has just stored.
    PrintStage = stage;
    m_sheetRow = workorder::orderRow(*this, kind().table, orderCondition);
    m_sheetTitle = workorder::titlePrefix(*this) + QStringLiteral("故障换表报告");
    workorder::printSheet(QStringLiteral("Report Preview"),
                          [this](workorder::SheetPage &page) { RvSystemPrint(page); });
}

// Draws the sheet from m_sheetRow, adding one block for each stage reached: stage 1 prints the
// application alone, stage 3 the application, the survey and the payment. The block headings stand
// at 2.0, 3.5, 5.0, 6.5 and 8.0, so a block keeps its place on the paper whichever stage is
// printed.
void TGzglFrm::RvSystemPrint(workorder::SheetPage &page)
{
    // The three field columns and where their lines start; the lines of this sheet run
    // at the text's own height.
    struct Column
    {
        // Where the caption starts.
        double x;
        // Where the line under the value starts, to the right of the caption.
        double lineX;
    };
    // With the usual length of 1.5 the left line ends at 2.7, just before the middle column at
    // 2.8, and the middle one at 4.98, before the right column at 5.13. The right line ends at
    // 7.31, and so does a long line from the left column, 1.2 + 6.11.
    static constexpr Column kLeft{0.5, 1.2}, kMiddle{2.8, 3.48}, kRight{5.13, 5.81};
    // The column name serves as the printed caption and as the key for the value, so it has to be
    // spelled exactly as in the order's row.
    const auto field = [&](Column at, double y, const char16_t *column, double length = 1.5) {
        const QString name = QString::fromUtf16(column);
        page.field(at.x, y, at.lineX, length, name + QStringLiteral("："), m_sheetRow.value(name),
                   0.0);
    };
    const auto heading = [&](double y, const QString &text) {
        page.PrintTextOrLine(15, 0.5, y, 0, text);
    };
    // A line to sign on: it has a caption but no value.
    page.field(4.0, 1.2, 4.7, 3.0, QStringLiteral("出工签字："), QString(), 0.05);
    field(kLeft, 1.5, u"用户编号");
    field(kMiddle, 1.5, u"申请户主");
    field(kRight, 1.5, u"联系电话");
    heading(2.0, QStringLiteral("【用户故障申请信息】"));
    field(kLeft, 2.5, u"坏表编号");
    field(kMiddle, 2.5, u"申请理由");
    field(kRight, 2.5, u"申请日期");
    field(kLeft, 3.0, u"联系地址", 6.11);
    // Each block asks whether its stage has been passed, so a later stage also prints the blocks
    // before it. Fields of a stage not yet reached are left off the sheet, not printed empty.
    if (PrintStage > 1) {
        heading(3.5, QStringLiteral("【用户故障勘察信息】"));
        field(kLeft, 4.0, u"坏表底数");
        field(kMiddle, 4.0, u"坏表示数");
        field(kLeft, 4.5, u"勘查人员");
        field(kMiddle, 4.5, u"勘查日期");
    }
    if (PrintStage > 2) {
        heading(5.0, QStringLiteral("【用户故障交费信息】"));
        field(kLeft, 5.5, u"已用水量");
        field(kMiddle, 5.5, u"材料费用");
        field(kRight, 5.5, u"合计费用");
        field(kLeft, 6.0, u"收款人员");
        field(kMiddle, 6.0, u"缴费日期");
    }
    if (PrintStage > 3) {
        heading(6.5, QStringLiteral("【用户故障施工信息】"));
        field(kLeft, 7.0, u"新表编号");
        field(kMiddle, 7.0, u"新表底数");
        field(kRight, 7.0, u"施工人员");
        field(kLeft, 7.5, u"施工日期", 6.11);
    }
    if (PrintStage > 4) {
        heading(8.0, QStringLiteral("【用户故障归档信息】"));
        field(kLeft, 8.5, u"归档情况", 6.11);
        field(kLeft, 9.0, u"归档备注", 6.11);
    }
    // The title stands above the other lines at 0.7. It can be drawn last because each item is
    // placed by its own coordinates.
    page.PrintTextOrLine(20, 2.0, 0.7, 0, m_sheetTitle);
}

WATER_MODULE(TGzglFrm, "故障换表")
