/*
 * Carries a new water connection from application to archive, with one tab for each step. The
 * order's 传票状态 runs 勘查, 缴费, 施工, 归档, 已归档; a grid lists the orders at one of these stages, and a
 * successful entry moves its order to the next. A correction page works on the orders that its
 * entry page has passed on. There a grid click ties the order to the voucher box, and the save
 * button checks the boxes, builds SQL and hands it to commitStage. The constructor makes the
 * controls, openModule fills the pick lists, and offerSheet sets the state that RvSystemPrint
 * draws from.
 */
#include "modules/ywgl/newhookup/U_newhookup.h"

#include "runtime/U_subsoft.h"
#include "runtime/billing/journal.h"
#include "runtime/customernumbers.h"
#include "runtime/dateentry.h"
#include "runtime/entrychecks.h"
#include "runtime/formhelpers.h"
#include "runtime/guardedbatch.h"
#include "runtime/workorder/installation.h"
#include "runtime/moduleentry.h"
#include "runtime/workorder/sheet.h"
#include "runtime/workorder/workorder.h"

#include "platform/db/decimal.h"
#include "platform/ui/dialogs.h"
#include "platform/ui/stringgrid.h"

#include <QComboBox>
#include <QDate>
#include <QEvent>
#include <QGroupBox>
#include <QLineEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QVBoxLayout>

using entry::Rule;
using entry::dateOf;
using workorder::assignments;

namespace {

// Describes this sort of order to the shared work order helpers. The lists, the stage commits, the
// payment journal rows and the printed sheet all go through it, so they agree on the table and the
// order type.
const workorder::OrderKind &kind()
{
    return workorder::newInstallation();
}

// A column's place in this list is the cell number the click handlers use, counted from 1: 用水性质
// stands seventh, so SGrid_AClick copies cell 7 into CmbBox_ABA. The same holds for the four lists
// below. Moving or inserting a column means renumbering the copyCells pairs of that grid. 传票ID
// closes each list and is not copied into a box.
const QString kApplicationColumns =
    QStringLiteral("传票号,用户编号,申请户主,联系人,联系电话,家庭住址,用水性质,收费模式,申请日期,传票ID");
const QString kSurveyColumns = QStringLiteral(
    "传票号,用户编号,申请户主,所属总表,本组序号,水表口径,最小需量,勘查结果,勘查人员,勘查日期,勘查备注,传票ID");
const QString kPaymentColumns = QStringLiteral(
    "传票号,用户编号,申请户主,开户费用,材料费用,其他费用,预收费用,收费人员,缴费日期,传票ID");
const QString kConstructionColumns =
    QStringLiteral("传票号,用户编号,申请户主,水表编号,施工人员,施工备注,施工日期,传票ID");
const QString kArchiveColumns =
    QStringLiteral("传票号,用户编号,申请户主,用户评价,验收人员,验收日期,验收备注,传票ID");

// The show handlers pass this statement to showList, and the save handlers give the same columns
// and stage to commitStage along with the grid. If the two differed, the cell numbers in the click
// handler would no longer fit the rows on screen.
QString list(const QString &columns, const QString &stage)
{
    return workorder::listStatement(kind(), columns, stage);
}

// The chosen text itself is stored in 收费模式, not an index. Changing the wording here leaves
// existing orders with the old text, which then matches none of the offered items when such an
// order is picked for correction.
const QStringList kChargeModes = {QStringLiteral("(基数+用水量)*用水单价"),
                                  QStringLiteral("用水量*用水单价"),
                                  QStringLiteral("基数*用水单价")};

// Shared by the survey, payment and construction buttons when no order is picked. The archive tab
// has its list under the boxes and therefore uses a wording of its own.
const QString kPickAbove =
    QStringLiteral("请在上方列表中选择你需要录入的客户，然后填写勘查信息后提交缴费！");
const QString kMissingHolderData =
    QStringLiteral("你还有数据没有收集全,请检查好没有收集的数据!");
const QString kSurveyIncomplete = QStringLiteral("勘查数据不完整，请把数据输入完整再提交！");
const QString kIncomplete = QStringLiteral("你的数据不完整,请检查输入完整数据后再提交!");

// Returns one complete statement, closed with ";" and a line break, so callers can join it to
// guards and other updates in a batch. The two-argument arg fills both places in a single pass: a
// "%2" typed into a remark stays as typed, where chained arg calls would replace it with the
// order's condition.
QString updateOrder(const QString &setList, const QString &orderId)
{
    return QStringLiteral("update F_报装申请 set %1 where %2;\n")
        .arg(setList, workorder::byId(orderId));
}

// Text that does not parse yields a default Decimal instead of an error, so call this after
// checkFields has accepted the box. commitPayment keeps to that order.
db::Decimal amount(const QWidget *control)
{
    return db::Decimal::parse(entry::text(control)).value_or(db::Decimal());
}

// Makes the controls of an entry area, named after the area's letters: Edit_BAD,
// CmbBox_BAA, DtEdit_BAA for ("BA", 'D'), ("BA", 'A') and the area's date box.
struct AreaControls
{
    QWidget *panel;
    const char *letters;

    // Wrapping the first part in QByteArray turns the plus signs into concatenation; on a bare
    // const char* they would move the pointer. For letters "BA", name("Edit", 'D') builds
    // "Edit_BAD".
    QByteArray name(const char *kindName, char letter) const
    {
        return QByteArray(kindName) + '_' + letters + letter;
    }
    // The built name is a temporary that lives until the end of this statement, so the pointer
    // passed on is good for the duration of the call and no longer.
    QLineEdit *edit(char letter, bool readOnly = false) const
    {
        return newEdit(panel, name("Edit", letter).constData(), readOnly);
    }
    QComboBox *box(char letter, const QStringList &items = {}) const
    {
        return newCombo(panel, name("CmbBox", letter).constData(), items);
    }
    QLineEdit *date() const { return newDateEdit(panel, name("DtEdit", 'A').constData()); }
};

} // namespace

// The create calls add the tabs in the order in which an order passes through them.
// connectHandlers has to come last, because it connects the widget pointers that the create
// methods set.
TNewhookupFrm::TNewhookupFrm()
{
    setObjectName(QStringLiteral("NewhookupFrm"));
    PageControl = named(new QTabWidget(this), "PageControl");
    (new QVBoxLayout(this))->addWidget(PageControl);
    createApplicationTab();
    createSurveyTab();
    createPaymentTab();
    createConstructionTab();
    createArchiveTab();
    connectHandlers();
}

// --- building the screen ----------------------------------------------------------------

void TNewhookupFrm::createApplicationTab()
{
    Sheet_A = named(new QWidget(PageControl), "Sheet_A");
    PageControl->addTab(Sheet_A, QStringLiteral("用户申请"));
    PageControl_A = named(new QTabWidget(Sheet_A), "PageControl_A");
    (new QVBoxLayout(Sheet_A))->addWidget(PageControl_A);
    createFirstApplicationPage();
    createExtraMeterPage();
    createApplicationCorrectionPage();
}

// Both number boxes are read-only here: showNumbers writes them as a pair, so the voucher number
// keeps matching the customer number. Each control is assigned inside the addField call, which
// stores it in its member and places it in one step.
void TNewhookupFrm::createFirstApplicationPage()
{
    Sheet_AA = named(new QWidget(PageControl_A), "Sheet_AA");
    PageControl_A->addTab(Sheet_AA, QStringLiteral("首次新增申请信息"));
    workorder::EntryArea area = workorder::addArea(Sheet_AA, "Pan_AA", 2);
    Pan_AA = area.panel;
    area.addField(QStringLiteral("传票编号："), Edit_AA = newEdit(Pan_AA, "Edit_AA", true));
    area.addField(QStringLiteral("用户编号："), Edit_AB = newEdit(Pan_AA, "Edit_AB", true));
    area.addField(QStringLiteral("户主姓名："), Edit_AC = newEdit(Pan_AA, "Edit_AC"));
    area.addField(QStringLiteral("联系人："), Edit_AD = newEdit(Pan_AA, "Edit_AD"));
    area.addField(QStringLiteral("联系电话："), Edit_AE = newEdit(Pan_AA, "Edit_AE"));
    area.addField(QStringLiteral("供电户号："), Edit_AG = newEdit(Pan_AA, "Edit_AG"));
    area.addField(QStringLiteral("用水性质："), CmbBox_AA = newCombo(Pan_AA, "CmbBox_AA"));
    area.addField(QStringLiteral("收费模式："),
                  CmbBox_AB = newCombo(Pan_AA, "CmbBox_AB", kChargeModes));
    area.addField(QStringLiteral("申请日期："), DtEdit_AA = newDateEdit(Pan_AA, "DtEdit_AA"));
    area.addField(QStringLiteral("家庭住址："), Edit_AF = newEdit(Pan_AA, "Edit_AF"), 2);
    area.addButtons({Bt_AAC = newButton(Pan_AA, "Bt_AAC", QStringLiteral("生成传票")),
                     Bt_AAA = newButton(Pan_AA, "Bt_AAA", QStringLiteral("提交勘查")),
                     Bt_AAB = newButton(Pan_AA, "Bt_AAB", QStringLiteral("关闭"))});
}

// Here the read-only boxes differ from the first application page. The operator types the customer
// number to search for it, while the voucher number and the holder's name come from Bu_ACCClick.
// The contact, phone and address are filled by the search too but may be changed for this order.
void TNewhookupFrm::createExtraMeterPage()
{
    Sheet_AC = named(new QWidget(PageControl_A), "Sheet_AC");
    PageControl_A->addTab(Sheet_AC, QStringLiteral("已有用户新增信息"));
    workorder::EntryArea area = workorder::addArea(Sheet_AC, "Pan_AC", 2);
    Pan_AC = area.panel;
    area.addField(QStringLiteral("传票编号："), Edit_ACA = newEdit(Pan_AC, "Edit_ACA", true));
    area.addField(QStringLiteral("用户编号："), Edit_ACB = newEdit(Pan_AC, "Edit_ACB"));
    area.addField(QStringLiteral("户主姓名："), Edit_ACC = newEdit(Pan_AC, "Edit_ACC", true));
    area.addField(QStringLiteral("联系人："), Edit_ACD = newEdit(Pan_AC, "Edit_ACD"));
    area.addField(QStringLiteral("联系电话："), Edit_ACE = newEdit(Pan_AC, "Edit_ACE"));
    area.addField(QStringLiteral("用水性质："), CmbBox_ACA = newCombo(Pan_AC, "CmbBox_ACA"));
    area.addField(QStringLiteral("收费模式："),
                  CmbBox_ACB = newCombo(Pan_AC, "CmbBox_ACB", kChargeModes));
    area.addField(QStringLiteral("申请日期："), DtEdit_ACA = newDateEdit(Pan_AC, "DtEdit_ACA"));
    area.addField(QStringLiteral("家庭住址："), Edit_ACF = newEdit(Pan_AC, "Edit_ACF"), 2);
    area.addButtons({Bu_ACC = newButton(Pan_AC, "Bu_ACC", QStringLiteral("查询")),
                     Bt_ACB = newButton(Pan_AC, "Bt_ACB", QStringLiteral("提交勘查")),
                     Bt_ACA = newButton(Pan_AC, "Bt_ACA", QStringLiteral("关闭"))});
}

// The voucher and customer numbers are shown but cannot be edited, and the application date has no
// box, so a correction leaves all three as they are.
void TNewhookupFrm::createApplicationCorrectionPage()
{
    Sheet_AB = named(new QWidget(PageControl_A), "Sheet_AB");
    PageControl_A->addTab(Sheet_AB, QStringLiteral("修改申请信息"));
    auto *listBox = new QGroupBox(QStringLiteral("新增用户汇总"), Sheet_AB);
    SGrid_A = named(new ui::StringGrid(listBox), "SGrid_A");
    (new QVBoxLayout(listBox))->addWidget(SGrid_A);
    auto *holder = new QWidget(Sheet_AB);
    auto *layout = new QVBoxLayout(Sheet_AB);
    // Only the list has a stretch factor, so it takes the extra height when the window grows and
    // the entry boxes keep their size.
    layout->addWidget(listBox, 1);
    layout->addWidget(holder);
    workorder::EntryArea area = workorder::addArea(holder, "Pan_AB", 3);
    QWidget *pan = area.panel;
    area.addField(QStringLiteral("传票编号："), Edit_ABA = newEdit(pan, "Edit_ABA", true));
    area.addField(QStringLiteral("用户编号："), Edit_ABB = newEdit(pan, "Edit_ABB", true));
    area.addField(QStringLiteral("户主姓名："), Edit_ABC = newEdit(pan, "Edit_ABC"));
    area.addField(QStringLiteral("联系人："), Edit_ABD = newEdit(pan, "Edit_ABD"));
    area.addField(QStringLiteral("联系电话："), Edit_ABE = newEdit(pan, "Edit_ABE"));
    area.addField(QStringLiteral("用水性质："), CmbBox_ABA = newCombo(pan, "CmbBox_ABA"));
    area.addField(QStringLiteral("收费模式："),
                  CmbBox_ABB = newCombo(pan, "CmbBox_ABB", kChargeModes));
    area.addField(QStringLiteral("家庭住址："), Edit_ABF = newEdit(pan, "Edit_ABF"), 2);
    area.addButtons({Bt_ABA = newButton(pan, "Bt_ABA", QStringLiteral("保存修改")),
                     Bu_ABB = newButton(pan, "Bu_ABB", QStringLiteral("关闭"))});
}

// The entry page and the correction page share the one grid SGrid_B. Showing either page loads the
// grid with the orders of its own stage, and SGrid_BClick asks which page is current before it
// copies cells.
void TNewhookupFrm::createSurveyTab()
{
    workorder::StageTab stage = workorder::addStageTab(
        PageControl, {.tab = "Sheet_B", .caption = QStringLiteral("报装勘查"),
                      .listCaption = QStringLiteral("待勘查客户汇总"), .grid = "SGrid_B",
                      .entry = "Sheet_BA", .entryCaption = QStringLiteral("录入勘查信息"),
                      .entryPanel = "Pan_BA", .correction = "Sheet_BB",
                      .correctionCaption = QStringLiteral("修改勘查信息"),
                      .correctionPanel = "Pan_BB"});
    Sheet_B = stage.tab;
    SGrid_B = stage.grid;
    Sheet_BA = stage.entry.page;
    Sheet_BB = stage.correction.page;
    // The members are matched to SurveyFields by position, and commitSurvey repeats the same
    // order. Swapping two of one type, such as Edit_BAD and Edit_BAE, would still compile but
    // would exchange the group number and the minimum demand.
    addSurveyFields(stage.entry, "BA", {Edit_BAA, Edit_BAB, Edit_BAC, CmbBox_BAA, Edit_BAD,
                                        CmbBox_BAB, Edit_BAE, CmbBox_BAC, CmbBox_BAD, DtEdit_BAA,
                                        Edit_BAG});
    addSurveyFields(stage.correction, "BB", {Edit_BBA, Edit_BBB, Edit_BBC, CmbBox_BBA, Edit_BBD,
                                             CmbBox_BBB, Edit_BBE, CmbBox_BBC, CmbBox_BBD,
                                             DtEdit_BBA, Edit_BBG});
    QWidget *entryPanel = stage.entry.panel;
    QWidget *correctionPanel = stage.correction.panel;
    stage.entry.addButtons({Bt_BAB = newButton(entryPanel, "Bt_BAB", QStringLiteral("提交缴费")),
                            Bt_BAA = newButton(entryPanel, "Bt_BAA", QStringLiteral("关闭"))});
    stage.correction.addButtons(
        {Bt_BBB = newButton(correctionPanel, "Bt_BBB", QStringLiteral("保存修改")),
         Bt_BBA = newButton(correctionPanel, "Bt_BBA", QStringLiteral("关闭"))});
}

// Builds the same eleven fields for both survey pages; only the letters and the receiving members
// differ. The letter given to make must fit the member passed in that position: with "BA", place
// is made as Edit_BAD and is stored in Edit_BAD. The controls have to end up in the form's
// members, because the click and commit methods use them from there.
void TNewhookupFrm::addSurveyFields(workorder::EntryArea &area, const char *letters,
                                    SurveyFields fields)
{
    const AreaControls make{area.panel, letters};
    area.addField(QStringLiteral("传票编号："), fields.voucher = make.edit('A', true));
    area.addField(QStringLiteral("用户编号："), fields.customer = make.edit('B', true));
    area.addField(QStringLiteral("户主姓名："), fields.holder = make.edit('C', true));
    area.addField(QStringLiteral("所属总表："), fields.group = make.box('A'));
    area.addField(QStringLiteral("本组序号："), fields.place = make.edit('D'));
    area.addField(QStringLiteral("水表口径："), fields.size = make.box('B'));
    area.addField(QStringLiteral("最小需量："), fields.base = make.edit('E'));
    area.addField(QStringLiteral("勘查结果："),
                  fields.result = make.box('C', {QStringLiteral("同意"), QStringLiteral("不同意")}));
    area.addField(QStringLiteral("勘查人员："), fields.surveyor = make.box('D'));
    area.addField(QStringLiteral("勘查时间："), fields.date = make.date());
    area.addField(QStringLiteral("勘查备注："), fields.remark = make.edit('G'), 2);
}

void TNewhookupFrm::createPaymentTab()
{
    workorder::StageTab stage = workorder::addStageTab(
        PageControl, {.tab = "Sheet_C", .caption = QStringLiteral("报装缴费"),
                      .listCaption = QStringLiteral("待缴费客户汇总"), .grid = "SGrid_C",
                      .entry = "Sheet_CA", .entryCaption = QStringLiteral("录入缴费信息"),
                      .entryPanel = "Pan_CA", .correction = "Sheet_CB",
                      .correctionCaption = QStringLiteral("修改缴费信息"),
                      .correctionPanel = "Pan_CB"});
    Sheet_C = stage.tab;
    SGrid_C = stage.grid;
    Sheet_CA = stage.entry.page;
    Sheet_CB = stage.correction.page;
    // As on the survey tab, the position decides the meaning: D, E, F and G are the opening,
    // material and other fees and then the advance. commitPayment lists the members in the same
    // order.
    addPaymentFields(stage.entry, "CA", {Edit_CAA, Edit_CAB, Edit_CAC, Edit_CAD, Edit_CAE,
                                         Edit_CAF, Edit_CAG, CmbBox_CAA, DtEdit_CAA});
    addPaymentFields(stage.correction, "CB", {Edit_CBA, Edit_CBB, Edit_CBC, Edit_CBD, Edit_CBE,
                                              Edit_CBF, Edit_CBG, CmbBox_CBA, DtEdit_CBA});
    QWidget *entryPanel = stage.entry.panel;
    QWidget *correctionPanel = stage.correction.panel;
    stage.entry.addButtons({Bt_CAA = newButton(entryPanel, "Bt_CAA", QStringLiteral("提交缴费")),
                            Bt_CAB = newButton(entryPanel, "Bt_CAB", QStringLiteral("关闭"))});
    stage.correction.addButtons(
        {Bt_CBA = newButton(correctionPanel, "Bt_CBA", QStringLiteral("提交缴费")),
         Bt_CBB = newButton(correctionPanel, "Bt_CBB", QStringLiteral("关闭"))});
}

// Serves both payment pages. The three identity boxes are read-only, since they are filled from
// the picked grid row and the commit finds the order by its ID and not by what these boxes say.
void TNewhookupFrm::addPaymentFields(workorder::EntryArea &area, const char *letters,
                                     PaymentFields fields)
{
    const AreaControls make{area.panel, letters};
    area.addField(QStringLiteral("传票编号："), fields.voucher = make.edit('A', true));
    area.addField(QStringLiteral("用户编号："), fields.customer = make.edit('B', true));
    area.addField(QStringLiteral("户主姓名："), fields.holder = make.edit('C', true));
    area.addField(QStringLiteral("开户费用："), fields.openingFee = make.edit('D'));
    area.addField(QStringLiteral("材料费用："), fields.materialFee = make.edit('E'));
    area.addField(QStringLiteral("其他费用："), fields.otherFee = make.edit('F'));
    area.addField(QStringLiteral("预收费用："), fields.advance = make.edit('G'));
    entry::selectWholeOnFocus({fields.openingFee, fields.materialFee, fields.otherFee, fields.advance});
    area.addField(QStringLiteral("收费人员："), fields.cashier = make.box('A'));
    area.addField(QStringLiteral("缴费日期："), fields.date = make.date());
}

void TNewhookupFrm::createConstructionTab()
{
    workorder::StageTab stage = workorder::addStageTab(
        PageControl, {.tab = "Sheet_D", .caption = QStringLiteral("报装施工"),
                      .listCaption = QStringLiteral("待施工客户汇总"), .grid = "SGrid_D",
                      .entry = "Sheet_DA", .entryCaption = QStringLiteral("录入施工信息"),
                      .entryPanel = "Pan_DA", .correction = "Sheet_DB",
                      .correctionCaption = QStringLiteral("修改施工信息"),
                      .correctionPanel = "Pan_DB"});
    Sheet_D = stage.tab;
    SGrid_D = stage.grid;
    Sheet_DA = stage.entry.page;
    Sheet_DB = stage.correction.page;
    // The order here is that of the struct, not of the screen: the remark Edit_DAD stands before
    // the fitter CmbBox_DAB, although addConstructionFields places the remark last.
    addConstructionFields(stage.entry, "DA", {Edit_DAA, Edit_DAB, Edit_DAC, CmbBox_DAA, Edit_DAD,
                                              CmbBox_DAB, DtEdit_DAA});
    addConstructionFields(stage.correction, "DB", {Edit_DBA, Edit_DBB, Edit_DBC, CmbBox_DBA,
                                                   Edit_DBD, CmbBox_DBB, DtEdit_DBA});
    QWidget *entryPanel = stage.entry.panel;
    QWidget *correctionPanel = stage.correction.panel;
    stage.entry.addButtons({Bt_DAA = newButton(entryPanel, "Bt_DAA", QStringLiteral("提交归档")),
                            Bt_DAB = newButton(entryPanel, "Bt_DAB", QStringLiteral("关闭"))});
    stage.correction.addButtons(
        {Bt_DBA = newButton(correctionPanel, "Bt_DBA", QStringLiteral("保存修改")),
         Bt_DBB = newButton(correctionPanel, "Bt_DBB", QStringLiteral("关闭"))});
}

void TNewhookupFrm::addConstructionFields(workorder::EntryArea &area, const char *letters,
                                          ConstructionFields fields)
{
    const AreaControls make{area.panel, letters};
    area.addField(QStringLiteral("传票编号："), fields.voucher = make.edit('A', true));
    area.addField(QStringLiteral("用户编号："), fields.customer = make.edit('B', true));
    area.addField(QStringLiteral("户主姓名："), fields.holder = make.edit('C', true));
    area.addField(QStringLiteral("水表编号："), fields.meter = make.box('A'));
    area.addField(QStringLiteral("施工人员："), fields.fitter = make.box('B'));
    area.addField(QStringLiteral("施工日期："), fields.date = make.date());
    area.addField(QStringLiteral("施工备注："), fields.remark = make.edit('D'), 3);
}

// This tab has a single page and no correction page. Archiving sets the stage to 已归档, which none
// of the lists in this form ask for, so an archived order can no longer be picked here.
void TNewhookupFrm::createArchiveTab()
{
    workorder::StageTab stage = workorder::addStageTab(
        PageControl, {.tab = "Sheet_E", .caption = QStringLiteral("报装归档"),
                      .listCaption = QStringLiteral("待归档客户汇总"), .grid = "SGrid_E",
                      .entryPanel = "Pan_EA", .listBelow = true});
    Sheet_E = stage.tab;
    SGrid_E = stage.grid;
    workorder::EntryArea &area = stage.entry;
    QWidget *pan = area.panel;
    area.addField(QStringLiteral("传票编号："), Edit_EAA = newEdit(pan, "Edit_EAA", true));
    area.addField(QStringLiteral("用户编号："), Edit_EAB = newEdit(pan, "Edit_EAB", true));
    area.addField(QStringLiteral("户主姓名："), Edit_EAC = newEdit(pan, "Edit_EAC", true));
    area.addField(QStringLiteral("验收人："), CmbBox_EAA = newCombo(pan, "CmbBox_EAA"));
    area.addField(QStringLiteral("用户评价："), Edit_EAE = newEdit(pan, "Edit_EAE"));
    area.addField(QStringLiteral("归档日期："), DtEdit_EAA = newDateEdit(pan, "DtEdit_EAA"));
    area.addField(QStringLiteral("验收备注："), Edit_EAF = newEdit(pan, "Edit_EAF"), 3);
    area.addButtons({bsSkinButton1 = newButton(pan, "bsSkinButton1", QStringLiteral("归档入库")),
                     bsSkinButton2 = newButton(pan, "bsSkinButton2", QStringLiteral("关闭"))});
}

// Relies on all the controls being in place. Showing a page reloads or empties it, so input left
// half typed on a page is dropped when the operator comes back to it.
void TNewhookupFrm::connectHandlers()
{
    workorder::bindShow(this, Sheet_AA, &TNewhookupFrm::Sheet_AAShow);
    workorder::bindShow(this, Sheet_AB, &TNewhookupFrm::Sheet_ABShow);
    workorder::bindShow(this, Sheet_AC, &TNewhookupFrm::Sheet_ACResize);
    // Makes the page's events pass through eventFilter, where a resize runs the same reset as
    // showing the page.
    Sheet_AC->installEventFilter(this);
    workorder::bindShow(this, Sheet_BA, &TNewhookupFrm::Sheet_BAShow);
    workorder::bindShow(this, Sheet_BB, &TNewhookupFrm::Sheet_BBShow);
    workorder::bindShow(this, Sheet_CA, &TNewhookupFrm::Sheet_CAShow);
    workorder::bindShow(this, Sheet_CB, &TNewhookupFrm::Sheet_CBShow);
    workorder::bindShow(this, Sheet_DA, &TNewhookupFrm::Sheet_DAShow);
    workorder::bindShow(this, Sheet_DB, &TNewhookupFrm::Sheet_DBShow);
    workorder::bindShow(this, Sheet_E, &TNewhookupFrm::Sheet_EShow);
    bind(Bt_AAC, &QPushButton::clicked, &TNewhookupFrm::Bt_AACClick);
    bind(Bt_AAA, &QPushButton::clicked, &TNewhookupFrm::Bt_AAAClick);
    bind(Bu_ACC, &QPushButton::clicked, &TNewhookupFrm::Bu_ACCClick);
    // Enter in the customer number searches, as the button does.
    connect(Edit_ACB, &QLineEdit::returnPressed, Bu_ACC, &QPushButton::click);
    bind(Bt_ACB, &QPushButton::clicked, &TNewhookupFrm::Bt_ACBClick);
    bind(SGrid_A, &ui::StringGrid::cellClicked, &TNewhookupFrm::SGrid_AClick);
    bind(Bt_ABA, &QPushButton::clicked, &TNewhookupFrm::Bt_ABAClick);
    bind(SGrid_B, &ui::StringGrid::cellClicked, &TNewhookupFrm::SGrid_BClick);
    bind(Bt_BAB, &QPushButton::clicked, &TNewhookupFrm::Bt_BABClick);
    bind(Bt_BBB, &QPushButton::clicked, &TNewhookupFrm::Bt_BBBClick);
    bind(SGrid_C, &ui::StringGrid::cellClicked, &TNewhookupFrm::SGrid_CClick);
    bind(Bt_CAA, &QPushButton::clicked, &TNewhookupFrm::Bt_CAAClick);
    bind(Bt_CBA, &QPushButton::clicked, &TNewhookupFrm::Bt_CBAClick);
    bind(SGrid_D, &ui::StringGrid::cellClicked, &TNewhookupFrm::SGrid_DClick);
    bind(Bt_DAA, &QPushButton::clicked, &TNewhookupFrm::Bt_DAAClick);
    bind(Bt_DBA, &QPushButton::clicked, &TNewhookupFrm::Bt_DBAClick);
    bind(SGrid_E, &ui::StringGrid::cellClicked, &TNewhookupFrm::SGrid_EClick);
    bind(bsSkinButton1, &QPushButton::clicked, &TNewhookupFrm::bsSkinButton1Click);
    // All the close buttons share one handler, since each closes the whole form and not just its
    // own page.
    for (QPushButton *close : {Bt_AAB, Bt_ACA, Bu_ABB, Bt_BAA, Bt_BBA, Bt_CAB, Bt_CBB, Bt_DAB,
                               Bt_DBB, bsSkinButton2})
        bind(close, &QPushButton::clicked, &TNewhookupFrm::Bt_AABClick);
}

bool TNewhookupFrm::eventFilter(QObject *watched, QEvent *event)
{
    // Other widgets and events fall through. The resize is passed on to the base class as well, so
    // the page still lays itself out after the reset.
    if (watched == Sheet_AC && event->type() == QEvent::Resize)
        guarded([this] { Sheet_ACResize(); });
    return ModuleForm::eventFilter(watched, event);
}

// --- opening ---------------------------------------------------------------------------

void TNewhookupFrm::openModule()
{
    // Each list goes to the entry and the correction boxes for the same column, so a stored value
    // can be chosen again when it is corrected. The charge modes and the survey results are fixed
    // and were filled when the boxes were made.
    workorder::fillPickLists(*this, QStringLiteral("select 用水性质 from B_用水性质 order by 用水性质"),
                             {CmbBox_AA, CmbBox_ACA, CmbBox_ABA});
    // One main meter name may stand on several rows; the group by leaves each name in the list
    // once.
    workorder::fillPickLists(
        *this, QStringLiteral("select 总表名称 from D_总表信息 group by 总表名称 order by 总表名称"),
        {CmbBox_BAA, CmbBox_BBA});
    workorder::fillPickLists(*this, QStringLiteral("select 水表型号 from E_水表型号 order by 水表型号"),
                             {CmbBox_BAB, CmbBox_BBB});
    // Surveyors, cashiers, fitters and acceptance staff are all picked from the same staff list.
    // The meter boxes CmbBox_DAA and CmbBox_DBA are left out on purpose: their content depends on
    // the stock and is read again by SGrid_DClick at each pick.
    workorder::fillStaffLists(*this, {CmbBox_BAD, CmbBox_BBD, CmbBox_CAA, CmbBox_CBA, CmbBox_DAB,
                                      CmbBox_DBB, CmbBox_EAA});
    PageControl->setCurrentWidget(Sheet_A);
    PageControl_A->setCurrentWidget(Sheet_AA);
    // Called directly because setCurrentWidget does nothing when the page is already the current
    // one. It comes after the lists are filled, so that the boxes start out empty.
    Sheet_AAShow();
}

void TNewhookupFrm::Bt_AABClick()
{
    close();
}

// --- application ------------------------------------------------------------------------

void TNewhookupFrm::Sheet_AAShow()
{
    // The numbers are emptied along with the holder's data, so after a change of page Bt_AAAClick
    // asks for new ones instead of using a proposal that may have gone stale.
    entry::clear({Edit_AA, Edit_AB, Edit_AC, Edit_AD, Edit_AE, Edit_AF, CmbBox_AA, CmbBox_AB});
}

// The voucher number is derived from the customer number, so both boxes are set from the one
// value. Setting them separately could leave a pair that does not belong together.
void TNewhookupFrm::showNumbers(qint64 customerNumber)
{
    const QString number = QString::number(customerNumber);
    Edit_AA->setText(customernumbers::voucherNumber(number));
    Edit_AB->setText(number);
}

// Only proposes a number and does not reserve it; whether it is still free is settled when
// Bt_AAAClick sends its batch. The holder's data is emptied too, so take the numbers before
// typing. The application date stays.
void TNewhookupFrm::Bt_AACClick()
{
    showNumbers(customernumbers::proposeNumber(OperatorName, *pQuery));
    entry::clear({Edit_AC, Edit_AD, Edit_AE, Edit_AF, Edit_AG, CmbBox_AA, CmbBox_AB});
}

// Creates the order of a new customer. The checks go from missing data to missing numbers to the
// form of each field, and each returns without touching the boxes, so the operator can complete
// them and try again.
void TNewhookupFrm::Bt_AAAClick()
{
    // The power account number Edit_AG is not among the required boxes; checkFields below still
    // applies its limit of 16.
    if (anyEmpty({Edit_AC, Edit_AD, Edit_AE, Edit_AF}) || entry::text(CmbBox_AA).isEmpty()
        || entry::text(CmbBox_AB).isEmpty()) {
        showTip(kMissingHolderData);
        return;
    }
    const QString voucher = trimmedText(Edit_AA);
    const QString customer = trimmedText(Edit_AB);
    if (customer.isEmpty()) {
        showTip(QStringLiteral("请先点击“生成传票”取得传票编号和用户编号！"));
        Bt_AAC->setFocus();
        return;
    }
    // The limits match those on the extra meter page and the correction page, for example 30 for
    // the holder and 50 for the address. Change them in all three places together, or a text
    // accepted here could be turned down when it is corrected.
    if (!entry::checkFields({{Edit_AC, Rule::Text, QStringLiteral("户主姓名"), 30},
                             {Edit_AD, Rule::Text, QStringLiteral("联系人"), 16},
                             {Edit_AE, Rule::Text, QStringLiteral("联系电话"), 16},
                             {Edit_AF, Rule::Text, QStringLiteral("家庭住址"), 50},
                             {Edit_AG, Rule::Text, QStringLiteral("供电户号"), 16},
                             {CmbBox_AA, Rule::Text, QStringLiteral("用水性质"), 16},
                             {CmbBox_AB, Rule::Text, QStringLiteral("收费模式"), 30},
                             {DtEdit_AA, Rule::Date, QStringLiteral("申请日期")}}))
        return;
    // The numbers were proposed earlier: the batch refuses them when another workstation
    // took them meanwhile, and reports the new order's ID with the count of orders.
    const QString batch =
        customernumbers::freeNumberGuard(customer, voucher)
        + QStringLiteral("insert into F_报装申请 (传票号,用户编号,申请户主,联系人,联系电话,家庭住址,"
                         "用水性质,收费模式,申请日期,供电户号,传票状态) values (%1,'勘查');\n")
              .arg(QStringList{quoted(voucher), quoted(customer), quoted(trimmedText(Edit_AC)),
                               quoted(trimmedText(Edit_AD)), quoted(trimmedText(Edit_AE)),
                               quoted(trimmedText(Edit_AF)), quoted(entry::text(CmbBox_AA)),
                               quoted(entry::text(CmbBox_AB)), quoted(dateOf(DtEdit_AA)),
                               quoted(trimmedText(Edit_AG))}
                       .join(u','))
        + QStringLiteral("set @wo_new_order = last_insert_id();\n"
                         "select count(用户编号) as YhCount, @wo_new_order as NewOrder from F_报装申请");
    // The guard stands first in the batch, ahead of the insert. The insert joins ten quoted values
    // and then the fixed '勘查', which makes the eleven columns named. last_insert_id is kept in a
    // variable directly after the insert, before another statement could change it. When the batch
    // does not go through, the typed data stays in the boxes.
    if (!guard::runGuarded(OperatorName, *pQuery, batch, true))
        return;
    // The count and the new ID are copied out of the query result first, because the same query
    // object is handed to proposeNumberFromCount further down.
    const qint64 count = customernumbers::countFrom(*pQuery);
    const QString orderId = pQuery->fieldByName(QStringLiteral("NewOrder")).asString();
    offerSheet(QStringLiteral("你是否需要打印报装勘察单？"), 1, orderId);
    // The next number is worked out from the count the batch has just returned, so the operator
    // can go on with another new customer without pressing the number button again.
    showNumbers(customernumbers::proposeNumberFromCount(OperatorName, *pQuery, count));
    entry::clear({Edit_AC, Edit_AD, Edit_AE, Edit_AF, Edit_AG, CmbBox_AA, CmbBox_AB});
}

// The extra meter of an existing customer: its number is the one the search found, so
// the number box is locked until the application is submitted or the page left.
void TNewhookupFrm::clearExtraMeter()
{
    entry::clear({Edit_ACA, Edit_ACB, Edit_ACC, Edit_ACD, Edit_ACE, Edit_ACF, CmbBox_ACA,
                  CmbBox_ACB});
    // The hint on the number box holds the customer that the search found, and an empty hint means
    // none was found yet. Hint and lock belong together: Bu_ACCClick sets both, and this method
    // releases both.
    setHint(Edit_ACB, QString());
    Edit_ACB->setReadOnly(false);
}

// Bound to the showing of the page as well as to its resizing; either one discards the customer
// found and the data typed so far.
void TNewhookupFrm::Sheet_ACResize()
{
    clearExtraMeter();
}

// Looks the customer up among the existing orders and copies the holder's data as a starting point
// for the new one.
void TNewhookupFrm::Bu_ACCClick()
{
    const QString customer = trimmedText(Edit_ACB);
    LogAndOpen(OperatorName, *pQuery,
               QStringLiteral("select 用户编号,申请户主,联系人,联系电话,家庭住址,传票ID from F_报装申请 "
                              "where 用户编号=%1")
                   .arg(quoted(customer)));
    // An unknown or empty number leaves the hint and the lock untouched, so the box stays open for
    // another try and Bt_ACBClick still has no customer to submit.
    if (customer.isEmpty() || pQuery->isEmpty()) {
        showTip(QStringLiteral("你输入的用户编号不存在，请查实后再重新输入！"));
        return;
    }
    Edit_ACA->setText(customernumbers::extraMeterVoucherNumber(customer));
    // A customer with extra meters has several orders under one number, so the query can return
    // more than one row. The fields are read from the current row without stepping through the
    // others.
    Edit_ACC->setText(pQuery->fieldByName(QStringLiteral("申请户主")).asString());
    Edit_ACD->setText(pQuery->fieldByName(QStringLiteral("联系人")).asString());
    Edit_ACE->setText(pQuery->fieldByName(QStringLiteral("联系电话")).asString());
    Edit_ACF->setText(pQuery->fieldByName(QStringLiteral("家庭住址")).asString());
    // From here on the hint, not the box, is the customer that counts. Locking the box keeps the
    // number on screen equal to it.
    setHint(Edit_ACB, customer);
    Edit_ACB->setReadOnly(true);
}

// Adds another order under an existing customer number. The customer is taken from the hint left
// by the search, so nothing can be submitted before a search has succeeded.
void TNewhookupFrm::Bt_ACBClick()
{
    const QString customer = hint(Edit_ACB);
    if (customer.isEmpty() || anyEmpty({Edit_ACC, Edit_ACD, Edit_ACE, Edit_ACF})
        || entry::text(CmbBox_ACA).isEmpty() || entry::text(CmbBox_ACB).isEmpty()) {
        showTip(kMissingHolderData);
        return;
    }
    if (!entry::checkFields({{Edit_ACC, Rule::Text, QStringLiteral("户主姓名"), 30},
                             {Edit_ACD, Rule::Text, QStringLiteral("联系人"), 16},
                             {Edit_ACE, Rule::Text, QStringLiteral("联系电话"), 16},
                             {Edit_ACF, Rule::Text, QStringLiteral("家庭住址"), 50},
                             {CmbBox_ACA, Rule::Text, QStringLiteral("用水性质"), 16},
                             {CmbBox_ACB, Rule::Text, QStringLiteral("收费模式"), 30},
                             {DtEdit_ACA, Rule::Date, QStringLiteral("申请日期")}}))
        return;
    // The voucher number is derived again from the customer instead of being read from Edit_ACA.
    // Nine quoted values and the fixed '勘查' fill the ten columns; 供电户号 is not part of this insert.
    // The order starts at the survey stage like that of a new customer.
    LogAndOpen(OperatorName, *pQuery,
               QStringLiteral("insert into F_报装申请 (传票号,用户编号,申请户主,联系人,联系电话,家庭住址,"
                              "用水性质,收费模式,申请日期,传票状态) values (%1,'勘查');\n"
                              "select 传票号 from F_报装申请")
                   .arg(QStringList{quoted(customernumbers::extraMeterVoucherNumber(customer)),
                                    quoted(customer), quoted(trimmedText(Edit_ACC)),
                                    quoted(trimmedText(Edit_ACD)), quoted(trimmedText(Edit_ACE)),
                                    quoted(trimmedText(Edit_ACF)), quoted(entry::text(CmbBox_ACA)),
                                    quoted(entry::text(CmbBox_ACB)), quoted(dateOf(DtEdit_ACA))}
                            .join(u',')));
    clearExtraMeter();
}

// Lists the orders that still wait for the survey. Once the survey is entered an order has moved
// to 缴费 and its application data can no longer be corrected on this page.
void TNewhookupFrm::Sheet_ABShow()
{
    workorder::showList(*this, SGrid_A, list(kApplicationColumns, QStringLiteral("勘查")));
    // Emptying the boxes is not enough: the picked order is remembered separately with the voucher
    // box. Without this, a save after the list was reloaded could still aim at the earlier pick.
    workorder::clearPick(Edit_ABA);
    entry::clear({Edit_ABA, Edit_ABB, Edit_ABC, Edit_ABD, Edit_ABE, Edit_ABF, CmbBox_ABA,
                  CmbBox_ABB});
}

// pickOrder ties the clicked row's order to the voucher box, and pickedOrder reads it back as the
// ID used in the update. The copied cells supply the text to edit. The application date in cell 9
// is skipped, as the page has no box for it.
void TNewhookupFrm::SGrid_AClick()
{
    workorder::pickOrder(SGrid_A, Edit_ABA);
    workorder::copyCells(SGrid_A, {{1, Edit_ABA}, {2, Edit_ABB}, {3, Edit_ABC}, {4, Edit_ABD},
                                   {5, Edit_ABE}, {6, Edit_ABF}, {7, CmbBox_ABA},
                                   {8, CmbBox_ABB}});
}

// Saves corrected application data for the picked order. The update does not set 传票状态, so the
// order stays at 勘查 and remains on the same list.
void TNewhookupFrm::Bt_ABAClick()
{
    const QString orderId = workorder::pickedOrder(Edit_ABA);
    if (orderId.isEmpty()) {
        showTip(workorder::noOrderPickedMessage());
        return;
    }
    if (!entry::checkFields({{Edit_ABC, Rule::Text, QStringLiteral("户主姓名"), 30},
                             {Edit_ABD, Rule::Text, QStringLiteral("联系人"), 16},
                             {Edit_ABE, Rule::Text, QStringLiteral("联系电话"), 16},
                             {Edit_ABF, Rule::Text, QStringLiteral("家庭住址"), 50},
                             {CmbBox_ABA, Rule::Text, QStringLiteral("用水性质"), 16},
                             {CmbBox_ABB, Rule::Text, QStringLiteral("收费模式"), 30}}))
        return;
    const QString changes = updateOrder(
        assignments({{u"申请户主", entry::text(Edit_ABC)}, {u"联系人", entry::text(Edit_ABD)},
                     {u"联系电话", entry::text(Edit_ABE)}, {u"家庭住址", entry::text(Edit_ABF)},
                     {u"用水性质", entry::text(CmbBox_ABA)}, {u"收费模式", entry::text(CmbBox_ABB)}}),
        orderId);
    // The stage passed is the one the order must still be at when the batch runs; a survey entered
    // meanwhile at another workstation makes the correction too late. The result is not looked at
    // here: the page is emptied either way, and the order must be picked again for another change.
    workorder::commitStage(*this, kind(), orderId, QStringLiteral("勘查"), changes,
                           list(kApplicationColumns, QStringLiteral("勘查")), SGrid_A);
    workorder::clearPick(Edit_ABA);
    entry::clear({Edit_ABA, Edit_ABB, Edit_ABC, Edit_ABD, Edit_ABE, Edit_ABF, CmbBox_ABA,
                  CmbBox_ABB});
}

// --- survey -----------------------------------------------------------------------------

void TNewhookupFrm::Sheet_BAShow()
{
    // The surveyor CmbBox_BAD is not emptied here, so a name chosen earlier is still there when
    // the page is shown again.
    workorder::showList(*this, SGrid_B, list(kSurveyColumns, QStringLiteral("勘查")));
    workorder::clearPick(Edit_BAA);
    entry::clear({Edit_BAA, Edit_BAB, Edit_BAC, Edit_BAD, Edit_BAE, Edit_BAG, CmbBox_BAA,
                  CmbBox_BAB, CmbBox_BAC});
}

// Lists the orders at 缴费, those surveyed but not yet paid for. A survey can be corrected only in
// that span, since the payment moves the order to 施工.
void TNewhookupFrm::Sheet_BBShow()
{
    workorder::showList(*this, SGrid_B, list(kSurveyColumns, QStringLiteral("缴费")));
    workorder::clearPick(Edit_BBA);
    entry::clear({Edit_BBA, Edit_BBB, Edit_BBC, Edit_BBD, Edit_BBE, Edit_BBG, CmbBox_BBA,
                  CmbBox_BBB, CmbBox_BBC, CmbBox_BBD});
}

// On the entry page only the three identity cells are copied and the survey itself is left to the
// operator. On the correction page all eleven columns go back into their boxes, so that saving
// writes back what was not changed: cell 5, 本组序号, fills Edit_BBD, for example.
void TNewhookupFrm::SGrid_BClick()
{
    if (workorder::isCurrentPage(Sheet_BA)) {
        workorder::pickOrder(SGrid_B, Edit_BAA);
        workorder::copyCells(SGrid_B, {{1, Edit_BAA}, {2, Edit_BAB}, {3, Edit_BAC}});
        return;
    }
    workorder::pickOrder(SGrid_B, Edit_BBA);
    workorder::copyCells(SGrid_B, {{1, Edit_BBA}, {2, Edit_BBB}, {3, Edit_BBC}, {4, CmbBox_BBA},
                                   {5, Edit_BBD}, {6, CmbBox_BBB}, {7, Edit_BBE}, {8, CmbBox_BBC},
                                   {9, CmbBox_BBD}, {10, DtEdit_BBA}, {11, Edit_BBG}});
}

// Saves the survey for both pages and returns whether the commit went through. An entry and a
// correction run the same checks and the same update; they differ in the controls, the stage
// expected and the offer to print.
bool TNewhookupFrm::commitSurvey(bool correction)
{
    const SurveyFields f =
        correction ? SurveyFields{Edit_BBA, Edit_BBB, Edit_BBC, CmbBox_BBA, Edit_BBD, CmbBox_BBB,
                                  Edit_BBE, CmbBox_BBC, CmbBox_BBD, DtEdit_BBA, Edit_BBG}
                   : SurveyFields{Edit_BAA, Edit_BAB, Edit_BAC, CmbBox_BAA, Edit_BAD, CmbBox_BAB,
                                  Edit_BAE, CmbBox_BAC, CmbBox_BAD, DtEdit_BAA, Edit_BAG};
    const QString orderId = workorder::pickedOrder(f.voucher);
    if (orderId.isEmpty()) {
        ShowMessageBox(kPickAbove, QString(), ui::MbOk);
        return false;
    }
    // All eight fields are required, the remark included. This check comes before checkFields, so
    // a box left empty is reported as missing data and not as a wrongly formed value.
    if (!entry::checkFilled(kSurveyIncomplete,
                            {{f.group, QStringLiteral("所属总表")},
                             {f.place, QStringLiteral("本组序号")},
                             {f.size, QStringLiteral("水表口径")},
                             {f.base, QStringLiteral("最小需量")},
                             {f.result, QStringLiteral("勘查结果")},
                             {f.surveyor, QStringLiteral("勘查人员")},
                             {f.remark, QStringLiteral("勘查备注")},
                             {f.date, QStringLiteral("勘查时间")}}))
        return false;
    if (!entry::checkFields({{f.group, Rule::Text, QStringLiteral("所属总表"), 16},
                             {f.place, Rule::WholeNumber, QStringLiteral("本组序号")},
                             {f.size, Rule::Text, QStringLiteral("水表口径"), 20},
                             {f.base, Rule::WholeNumber, QStringLiteral("最小需量")},
                             {f.result, Rule::Text, QStringLiteral("勘查结果"), 16},
                             {f.surveyor, Rule::Text, QStringLiteral("勘查人员"), 16},
                             {f.date, Rule::Date, QStringLiteral("勘查时间")},
                             {f.remark, Rule::Text, QStringLiteral("勘查备注"), 100}}))
        return false;
    // 传票状态 is set to 缴费 in both cases. For an entry this moves the order on from 勘查; for a
    // correction the order is already there and the value stays the same.
    const QString changes = updateOrder(
        assignments({{u"所属总表", entry::text(f.group)}, {u"本组序号", entry::text(f.place)},
                     {u"水表口径", entry::text(f.size)}, {u"最小需量", entry::text(f.base)},
                     {u"勘查结果", entry::text(f.result)}, {u"勘查人员", entry::text(f.surveyor)},
                     {u"勘查日期", dateOf(f.date)}, {u"勘查备注", entry::text(f.remark)},
                     {u"传票状态", QStringLiteral("缴费")}}),
        orderId);
    // An entry takes orders that wait for the survey; a correction those it moved on.
    const QString stage = correction ? QStringLiteral("缴费") : QStringLiteral("勘查");
    // The stage serves twice, as the state the order must still be in and as the filter of the
    // list. An order just surveyed no longer matches 勘查 and drops out of that list, while a
    // corrected one still matches 缴费.
    const bool done = workorder::commitStage(*this, kind(), orderId, stage, changes,
                                             list(kSurveyColumns, stage), SGrid_B);
    // The sheet is offered after a successful entry only. It needs the committed data, as
    // offerSheet reads the order's row from the database and not from the boxes.
    if (done && !correction)
        offerSheet(QStringLiteral("你是否需要打印报勘察单？"), 2, orderId);
    // Runs after a failed commit too, so the order has to be picked and the survey typed again.
    // orderId is a local copy, which is why the pick could be kept until here without the print
    // depending on it.
    workorder::clearPick(f.voucher);
    entry::clear({f.voucher, f.customer, f.holder, f.place, f.base, f.remark, f.group, f.size,
                  f.result});
    // The correction page keeps the surveyor's name after a save, while the entry page starts its
    // next order without one.
    if (!correction)
        entry::clear({f.surveyor});
    return done;
}

void TNewhookupFrm::Bt_BABClick()
{
    commitSurvey(false);
}

void TNewhookupFrm::Bt_BBBClick()
{
    commitSurvey(true);
}

// --- payment ----------------------------------------------------------------------------

void TNewhookupFrm::Sheet_CAShow()
{
    workorder::showList(*this, SGrid_C, list(kPaymentColumns, QStringLiteral("缴费")));
    workorder::clearPick(Edit_CAA);
    entry::clear({Edit_CAA, Edit_CAB, Edit_CAC, Edit_CAD, Edit_CAE, Edit_CAF, Edit_CAG});
}

void TNewhookupFrm::Sheet_CBShow()
{
    // Lists the orders at 施工, which are paid but have no meter yet. Once the construction is
    // entered the payment can no longer be corrected here.
    workorder::showList(*this, SGrid_C, list(kPaymentColumns, QStringLiteral("施工")));
    workorder::clearPick(Edit_CBA);
    entry::clear({Edit_CBA, Edit_CBB, Edit_CBC, Edit_CBD, Edit_CBE, Edit_CBF, Edit_CBG});
}

void TNewhookupFrm::SGrid_CClick()
{
    // For an entry the identity cells and the cashier from cell 8 are copied; the other amounts
    // are left for the operator to type.
    if (workorder::isCurrentPage(Sheet_CA)) {
        workorder::pickOrder(SGrid_C, Edit_CAA);
        workorder::copyCells(SGrid_C,
                             {{1, Edit_CAA}, {2, Edit_CAB}, {3, Edit_CAC}, {8, CmbBox_CAA}});
        // The standard opening fee is proposed.
        LogAndOpen(OperatorName, *pQuery, QStringLiteral("select * from T_开户费用"));
        // The fee is the first column of the first row in T_开户费用, so with "select *" the table's
        // column order matters. An empty table leaves the box empty, and checkFilled then asks for
        // the fee before anything is saved.
        Edit_CAD->setText(pQuery->isEmpty() ? QString() : pQuery->field(0).asString());
        return;
    }
    workorder::pickOrder(SGrid_C, Edit_CBA);
    workorder::copyCells(SGrid_C, {{1, Edit_CBA}, {2, Edit_CBB}, {3, Edit_CBC}, {4, Edit_CBD},
                                   {5, Edit_CBE}, {6, Edit_CBF}, {7, Edit_CBG}, {8, CmbBox_CBA},
                                   {9, DtEdit_CBA}});
}

// Saves a payment for either page. The order's update and the journal's statements are joined into
// one text, so both reach the database in the same batch, under the same stage check.
bool TNewhookupFrm::commitPayment(bool correction)
{
    const PaymentFields f =
        correction ? PaymentFields{Edit_CBA, Edit_CBB, Edit_CBC, Edit_CBD, Edit_CBE,
                                   Edit_CBF, Edit_CBG, CmbBox_CBA, DtEdit_CBA}
                   : PaymentFields{Edit_CAA, Edit_CAB, Edit_CAC, Edit_CAD, Edit_CAE,
                                   Edit_CAF, Edit_CAG, CmbBox_CAA, DtEdit_CAA};
    const QString orderId = workorder::pickedOrder(f.voucher);
    if (orderId.isEmpty()) {
        showTip(kPickAbove);
        return false;
    }
    if (!entry::checkFilled(kSurveyIncomplete, {{f.openingFee, QStringLiteral("开户费用")},
                                                {f.materialFee, QStringLiteral("材料费用")},
                                                {f.otherFee, QStringLiteral("其他费用")},
                                                {f.advance, QStringLiteral("预收费用")},
                                                {f.cashier, QStringLiteral("收费人员")}}))
        return false;
    // Fees and advance are whole yuan: the advance is the journal's amount, and the
    // balance the archive keeps is the advance less the fees.
    if (!entry::checkFields({{f.openingFee, Rule::WholeYuan, QStringLiteral("开户费用"), 16},
                             {f.materialFee, Rule::WholeYuan, QStringLiteral("材料费用"), 16},
                             {f.otherFee, Rule::WholeYuan, QStringLiteral("其他费用"), 16},
                             {f.advance, Rule::WholeYuan, QStringLiteral("预收费用"), 16},
                             {f.cashier, Rule::Text, QStringLiteral("收费人员"), 16},
                             {f.date, correction ? Rule::CorrectedPaymentDate : Rule::PaymentDate,
                              QStringLiteral("缴费日期")}}))
        return false;
    // With fees of 300, 200 and 50 the sum is 550: an advance of 600 leaves a balance of 50, while
    // 500 would leave -50 and is turned back here. The amounts are parsed only now, after
    // checkFields has accepted them as whole yuan.
    if (!installation::advanceCoversFees(amount(f.openingFee), amount(f.materialFee),
                                         amount(f.otherFee), amount(f.advance))) {
        showTip(installation::advanceBelowFeesMessage());
        return false;
    }
    const QString cashier = entry::text(f.cashier);
    const QString paidAt = dateOf(f.date);
    // Not const, since the journal statements are added below. 传票状态 becomes 施工; in a correction
    // the order already has that value.
    QString changes = updateOrder(
        assignments({{u"开户费用", entry::text(f.openingFee)}, {u"材料费用", entry::text(f.materialFee)},
                     {u"其他费用", entry::text(f.otherFee)}, {u"预收费用", entry::text(f.advance)},
                     {u"收费人员", cashier}, {u"缴费日期", paidAt},
                     {u"传票状态", QStringLiteral("施工")}}),
        orderId);
    // A correction changes the entry made earlier, which may lie in any of the journal tables, so
    // the list of tables is passed. A first payment adds a new row to the current journal instead.
    if (correction) {
        changes += workorder::paymentCorrection(workorder::journalTables(*pQuery), kind(), orderId,
                                                cashier, amount(f.advance), paidAt);
    } else {
        // Called before the batch is built, because its statements need the name of the journal
        // table to write to.
        const QString journal = billing::ensureJournal(*pQuery);
        changes += workorder::paymentEntry(
            journal, workorder::paymentRow(kind(), orderId, entry::text(f.customer),
                                           entry::text(f.holder), cashier, amount(f.advance),
                                           paidAt));
    }
    // A new payment requires an order still at 缴费. Should another workstation have taken the
    // payment meanwhile, the order is at 施工 and a second entry no longer fits the stage expected.
    const QString stage = correction ? QStringLiteral("施工") : QStringLiteral("缴费");
    const bool done = workorder::commitStage(*this, kind(), orderId, stage, changes,
                                             list(kPaymentColumns, stage), SGrid_C);
    if (done && !correction)
        offerSheet(QStringLiteral("你是否需要打印报缴费单？"), 3, orderId);
    // The boxes are emptied whatever the outcome, so the next payment starts from a fresh pick and
    // no amount is carried over to another customer.
    workorder::clearPick(f.voucher);
    entry::clear({f.voucher, f.customer, f.holder, f.openingFee, f.materialFee, f.otherFee,
                  f.advance, f.cashier});
    return done;
}

void TNewhookupFrm::Bt_CAAClick()
{
    commitPayment(false);
}

void TNewhookupFrm::Bt_CBAClick()
{
    commitPayment(true);
}

// --- construction -----------------------------------------------------------------------

void TNewhookupFrm::Sheet_DAShow()
{
    workorder::showList(*this, SGrid_D, list(kConstructionColumns, QStringLiteral("施工")));
    workorder::clearPick(Edit_DAA);
    entry::clear({Edit_DAA, Edit_DAB, Edit_DAC, Edit_DAD, CmbBox_DAA});
}

void TNewhookupFrm::Sheet_DBShow()
{
    // Lists the orders at 归档, which have their meter but are not yet archived. Until then the
    // meter may still be exchanged on this page.
    workorder::showList(*this, SGrid_D, list(kConstructionColumns, QStringLiteral("归档")));
    workorder::clearPick(Edit_DBA);
    entry::clear({Edit_DBA, Edit_DBB, Edit_DBC, Edit_DBD, CmbBox_DBA});
    setHint(CmbBox_DBA, QString());
}

// Besides copying the row, a click reads the meter numbers anew, since each construction entry
// takes a meter out of stock. The two pages offer different meters, as a correction must also be
// able to show the one the order already holds.
void TNewhookupFrm::SGrid_DClick()
{
    if (workorder::isCurrentPage(Sheet_DA)) {
        workorder::pickOrder(SGrid_D, Edit_DAA);
        workorder::copyCells(SGrid_D,
                             {{1, Edit_DAA}, {2, Edit_DAB}, {3, Edit_DAC}, {5, CmbBox_DAB}});
        workorder::fillPickLists(*this,
                                 QStringLiteral("select 水表编号 from E_水表信息 where 水表状态='正品' "
                                                "order by 水表编号"),
                                 {CmbBox_DAA});
        return;
    }
    // The correction list takes in meters marked 待装, which brings in the order's own meter but
    // also those reserved for other orders. Picking one of the latter is refused by
    // meterInStockGuard when the batch runs.
    workorder::pickOrder(SGrid_D, Edit_DBA);
    // The list is filled first: filling a box empties its text.
    workorder::fillPickLists(*this,
                             QStringLiteral("select 水表编号 from E_水表信息 where 水表状态 in "
                                            "('正品','待装') order by 水表编号"),
                             {CmbBox_DBA});
    workorder::copyCells(SGrid_D, {{1, Edit_DBA}, {2, Edit_DBB}, {3, Edit_DBC}, {4, CmbBox_DBA},
                                   {5, CmbBox_DBB}, {6, Edit_DBD}, {7, DtEdit_DBA}});
    setHint(CmbBox_DBA, entry::text(CmbBox_DBA));
}

// A meter typed or picked for an order must be in stock when the batch runs (the order's
// own meter passes in a correction); it is locked until the batch ends.
static QString meterInStockGuard(const QString &meter, const QString &ownMeterVariable)
{
    QString condition = QStringLiteral("水表状态='正品'");
    // The brackets are needed because the caller joins this with "and". Without them "or" would
    // split the condition, and the order's own meter would be counted whichever number was asked
    // for.
    if (!ownMeterVariable.isEmpty())
        condition = QStringLiteral("(%1 or 水表编号=%2)").arg(condition, ownMeterVariable);
    // Counts the matching meters and refuses the batch at zero. In a correction the order's own
    // meter is 待装 but still counts as 1 through the second half of the condition; a 待装 meter of
    // another order gives 0. A number that is not in E_水表信息 gives 0 as well.
    return guard::lockInto(QStringLiteral("@wh_meter_free"), QStringLiteral("count(*)"),
                           QStringLiteral("E_水表信息 where 水表编号=%1 and %2")
                               .arg(quoted(meter), condition))
        + guard::refuseUnless(QStringLiteral("@wh_meter_free > 0"),
                              QStringLiteral("该水表编号不在库存中（不是正品水表），请重新选择水表！"));
}

// Enters the construction, reserves the meter and moves the order to 归档. A tip or a failed check
// returns early and keeps the picked order and the typed text.
void TNewhookupFrm::Bt_DAAClick()
{
    const QString orderId = workorder::pickedOrder(Edit_DAA);
    if (orderId.isEmpty()) {
        showTip(kPickAbove);
        return;
    }
    const QString meter = entry::text(CmbBox_DAA);
    if (meter.isEmpty()) {
        showTip(kIncomplete);
        return;
    }
    if (!entry::checkFields({{CmbBox_DAA, Rule::Text, QStringLiteral("水表编号"), 16},
                             {Edit_DAD, Rule::Text, QStringLiteral("施工备注"), 100},
                             {CmbBox_DAB, Rule::Text, QStringLiteral("施工人员"), 16},
                             {DtEdit_DAA, Rule::Date, QStringLiteral("施工日期")}}))
        return;
    // The order of the statements matters: the guard must see the meter while it is still 正品, as
    // after the next update to 待装 it would refuse the very meter being fitted. 初始示数 is appended
    // outside assignments because it is a subquery, not a typed value; its arg applies to that
    // literal alone, so the text already assembled is not searched for placeholders.
    const QString changes =
        meterInStockGuard(meter, QString())
        + QStringLiteral("update E_水表信息 set 水表状态='待装' where 水表编号=%1;\n").arg(quoted(meter))
        + updateOrder(assignments({{u"水表编号", meter}, {u"施工备注", entry::text(Edit_DAD)},
                                   {u"施工人员", entry::text(CmbBox_DAB)},
                                   {u"施工日期", dateOf(DtEdit_DAA)},
                                   {u"传票状态", QStringLiteral("归档")}})
                          + QStringLiteral(",初始示数=(select 初始示数 from E_水表信息 where 水表编号=%1)")
                                .arg(quoted(meter)),
                      orderId);
    // Stage 4 prints the construction section together with those before it, from the row as
    // committed.
    if (workorder::commitStage(*this, kind(), orderId, QStringLiteral("施工"), changes,
                               list(kConstructionColumns, QStringLiteral("施工")), SGrid_D))
        offerSheet(QStringLiteral("你是否需要打印报缴费单？"), 4, orderId);
    workorder::clearPick(Edit_DAA);
    entry::clear({Edit_DAA, Edit_DAB, Edit_DAC, Edit_DAD, CmbBox_DAA});
}

// Exchanges or confirms the meter of an order at 归档, without changing its stage. The old meter
// must be read before the guard, which compares against that variable. Then the old one goes back
// to 正品 and the new one becomes 待装, in that order: when the meter is unchanged both updates hit
// the same row and the second leaves it 待装. The other way round, a fitted meter would return to
// stock.
void TNewhookupFrm::Bt_DBAClick()
{
    const QString orderId = workorder::pickedOrder(Edit_DBA);
    if (orderId.isEmpty()) {
        showTip(kPickAbove);
        return;
    }
    const QString meter = entry::text(CmbBox_DBA);
    if (meter.isEmpty()) {
        showTip(kIncomplete);
        return;
    }
    if (!entry::checkFields({{CmbBox_DBA, Rule::Text, QStringLiteral("水表编号"), 16},
                             {Edit_DBD, Rule::Text, QStringLiteral("施工备注"), 100},
                             {CmbBox_DBB, Rule::Text, QStringLiteral("施工人员"), 16},
                             {DtEdit_DBA, Rule::Date, QStringLiteral("施工日期")}}))
        return;
    // The meter to give back is the one the order holds now (the stage check has locked
    // the order), not the one the list showed.
    const QString changes =
        QStringLiteral("select 水表编号 into @wh_old_meter from F_报装申请 where %1;\n")
            .arg(workorder::byId(orderId))
        + meterInStockGuard(meter, QStringLiteral("@wh_old_meter"))
        + QStringLiteral("update E_水表信息 set 水表状态='正品' where 水表编号=@wh_old_meter;\n"
                         "update E_水表信息 set 水表状态='待装' where 水表编号=%1;\n")
              .arg(quoted(meter))
        + updateOrder(assignments({{u"水表编号", meter}, {u"施工备注", entry::text(Edit_DBD)},
                                   {u"施工人员", entry::text(CmbBox_DBB)},
                                   {u"施工日期", dateOf(DtEdit_DBA)}})
                          + QStringLiteral(",初始示数=(select 初始示数 from E_水表信息 where 水表编号=%1)")
                                .arg(quoted(meter)),
                      orderId);
    // Unlike a corrected survey or payment, a corrected construction offers the sheet again. The
    // expected stage and the list are both 归档, so the order stays in the grid.
    if (workorder::commitStage(*this, kind(), orderId, QStringLiteral("归档"), changes,
                               list(kConstructionColumns, QStringLiteral("归档")), SGrid_D))
        offerSheet(QStringLiteral("你是否需要打印报施工单？"), 4, orderId);
    workorder::clearPick(Edit_DBA);
    entry::clear({Edit_DBA, Edit_DBB, Edit_DBC, Edit_DBD, CmbBox_DBA});
    setHint(CmbBox_DBA, QString());
}

// --- archive ----------------------------------------------------------------------------

void TNewhookupFrm::Sheet_EShow()
{
    // The same stage that the construction correction page lists. An order at 归档 can therefore
    // still have its meter changed there until it is archived here.
    workorder::showList(*this, SGrid_E, list(kArchiveColumns, QStringLiteral("归档")));
    workorder::clearPick(Edit_EAA);
    entry::clear({Edit_EAA, Edit_EAB, Edit_EAC, CmbBox_EAA, Edit_EAE, Edit_EAF});
}

// Only the identity cells and 验收人员 are copied. The customer's opinion and the acceptance remark
// are left for the operator to type.
void TNewhookupFrm::SGrid_EClick()
{
    workorder::pickOrder(SGrid_E, Edit_EAA);
    workorder::copyCells(SGrid_E, {{1, Edit_EAA}, {2, Edit_EAB}, {3, Edit_EAC}, {5, CmbBox_EAA}});
}

// Closes the order: the guards, the archive statements and the final update travel in one batch
// under the check that the order is still at 归档. The acceptance person is the one field that must
// be filled before the field rules are applied.
void TNewhookupFrm::bsSkinButton1Click()
{
    const QString orderId = workorder::pickedOrder(Edit_EAA);
    if (orderId.isEmpty()) {
        showTip(QStringLiteral("请在下方列表中选择你需要录入的客户，然后填写勘查信息后提交缴费！"));
        return;
    }
    if (entry::text(CmbBox_EAA).isEmpty()) {
        showTip(kIncomplete);
        return;
    }
    if (!entry::checkFields({{CmbBox_EAA, Rule::Text, QStringLiteral("验收人员"), 16},
                             {Edit_EAE, Rule::Text, QStringLiteral("用户评价"), 100},
                             {Edit_EAF, Rule::Text, QStringLiteral("验收备注"), 100},
                             {DtEdit_EAA, Rule::Date, QStringLiteral("归档日期")}}))
        return;
    const QString archivedAt = dateOf(DtEdit_EAA);
    // Takes the month out of the date text: "2024/03/15" gives 3. The pattern has to follow the
    // format dateOf returns, because a text that does not fit makes an invalid QDate, whose
    // month() is 0.
    const int month = QDate::fromString(archivedAt, QStringLiteral("yyyy/MM/dd")).month();
    // One condition on the order's ID is used throughout the batch. The reading guard gets the
    // meter as a subquery on it, so it looks at the meter the order holds when the batch runs and
    // not at one shown on screen. Both guards come before the archive statements, and the stage is
    // set last.
    const QString order = workorder::byId(orderId);
    const QString changes =
        installation::meterReadyGuard(order)
        + installation::initialReadingGuard(
            QStringLiteral("(select 水表编号 from F_报装申请 where %1)").arg(order))
        + installation::archiveStatements(order, month)
        + updateOrder(assignments({{u"验收人员", entry::text(CmbBox_EAA)},
                                   {u"用户评价", entry::text(Edit_EAE)}, {u"验收日期", archivedAt},
                                   {u"验收备注", entry::text(Edit_EAF)},
                                   {u"传票状态", QStringLiteral("已归档")}}),
                      orderId);
    // 已归档 falls outside the list's filter, so the archived order leaves the grid. Stage 5 prints
    // the complete sheet.
    if (workorder::commitStage(*this, kind(), orderId, QStringLiteral("归档"), changes,
                               list(kArchiveColumns, QStringLiteral("归档")), SGrid_E))
        offerSheet(QStringLiteral("你是否需要打印报装勘察单？"), 5, orderId);
    workorder::clearPick(Edit_EAA);
    entry::clear({Edit_EAA, Edit_EAB, Edit_EAC, CmbBox_EAA, Edit_EAE, Edit_EAF});
}

// --- the sheet --------------------------------------------------------------------------

void TNewhookupFrm::offerSheet(const QString &question, int stage, const QString &orderId)
{
    // Any answer but yes ends here, with the state of the last printed sheet left as it was.
    if (ShowMessageBox(question, QStringLiteral("提示"), ui::MbYesNo) != ui::IdYes)
        return;
    // stage runs from 1, after the application, to 5, after the archive, and decides how many
    // sections are drawn. It and the two members below must be set before printSheet, because
    // RvSystemPrint reads them when it is called back for the page.
    PrintStage = stage;
    // Reads the order anew, so the sheet shows what was stored, including values set by SQL such
    // as 初始示数, and does not depend on boxes that the callers clear.
    m_sheetRow = workorder::orderRow(*this, kind().table, workorder::byId(orderId));
    m_sheetTitle = workorder::titlePrefix(*this) + QStringLiteral("客户新装、增容工作传票");
    workorder::printSheet(QStringLiteral("用户新装报告预览"),
                          [this](workorder::SheetPage &page) { RvSystemPrint(page); });
}

// Draws the sheet at fixed positions from m_sheetRow, m_sheetTitle and PrintStage. The sections
// add up: stage 3 prints application, survey and payment, and stage 5 prints all five. Each
// section keeps its place on the page, so a later sheet for the same order repeats the earlier
// ones and continues below.
void TNewhookupFrm::RvSystemPrint(workorder::SheetPage &page)
{
    // The three field columns and where their underlines start.
    struct Column
    {
        double x;
        double lineX;
    };
    // The numbers leave gaps between the columns. With the usual line length of 1.5 the left line
    // runs from 1.2 to 2.7, before the middle column at 2.8; the middle one ends at 4.98, before
    // 5.13; the right one ends at 7.31.
    static constexpr Column kLeft{0.5, 1.2}, kMiddle{2.8, 3.48}, kRight{5.13, 5.81};
    const auto value = [this](const char16_t *column) {
        return m_sheetRow.value(QString::fromUtf16(column));
    };
    // The column name in the table also serves as the printed label, with a colon added. A field
    // whose label differs from its column, such as 水表示数 for 初始示数, is drawn with page.field
    // directly.
    const auto field = [&](Column at, double y, const char16_t *column, double length = 1.5) {
        page.field(at.x, y, at.lineX, length, QString::fromUtf16(column) + QStringLiteral("："),
                   value(column));
    };
    const auto heading = [&](double y, const QString &text) {
        page.PrintTextOrLine(15, 0.45, y, 0, text);
    };
    page.field(0.5, 1.3, 1.2, 2.0, QStringLiteral("传票号：  "), value(u"传票号"));
    page.field(0.5, 1.6, 1.2, 2.0, QStringLiteral("用户编号：  "), value(u"用户编号"));
    // The value is left empty on purpose: the line is there to be signed by hand. Its position is
    // that of the right column.
    page.field(5.13, 1.6, 5.81, 1.5, QStringLiteral("出工签字："), QString());
    heading(2.0, QStringLiteral("【用户新装申请信息】"));
    field(kLeft, 2.3, u"申请户主");
    field(kMiddle, 2.3, u"联系人");
    field(kRight, 2.3, u"联系电话");
    field(kLeft, 2.6, u"用水性质");
    field(kMiddle, 2.6, u"收费模式");
    field(kRight, 2.6, u"申请日期");
    // The long line starts at 1.2 and ends at 7.31, exactly where the right column's lines end.
    field(kLeft, 2.9, u"家庭住址", 6.11);
    // From here on a section appears once the stage that fills it has been reached. A sheet
    // printed right after the application stops above this point.
    if (PrintStage > 1) {
        heading(3.3, QStringLiteral("【用户新装勘察信息】"));
        field(kLeft, 3.6, u"所属总表");
        field(kMiddle, 3.6, u"本组序号");
        field(kRight, 3.6, u"水表口径");
        field(kLeft, 3.9, u"最小需量");
        field(kMiddle, 3.9, u"勘查人员");
        field(kRight, 3.9, u"勘查结果");
        field(kLeft, 4.2, u"材料清单", 6.11);
        // At 3.8 the line ends at 5.0, which leaves room for the date in the right column on the
        // same row.
        field(kLeft, 4.5, u"勘查备注", 3.8);
        field(kRight, 4.5, u"勘查日期");
    }
    if (PrintStage > 2) {
        heading(4.9, QStringLiteral("【用户新装交费信息】"));
        field(kLeft, 5.2, u"开户费用");
        field(kMiddle, 5.2, u"材料费用");
        field(kRight, 5.2, u"其他费用");
        field(kLeft, 5.5, u"预收费用");
        field(kMiddle, 5.5, u"收费人员");
        field(kRight, 5.5, u"缴费日期");
    }
    if (PrintStage > 3) {
        heading(5.9, QStringLiteral("【用户新装施工信息】"));
        field(kLeft, 6.2, u"水表编号");
        field(kMiddle, 6.2, u"施工人员");
        field(kRight, 6.2, u"施工日期");
        field(kLeft, 6.5, u"施工备注", 3.8);
        // Shows the reading copied from the meter when the construction was saved, not the meter's
        // present one.
        page.field(kRight.x, 6.5, kRight.lineX, 1.5, QStringLiteral("水表示数："), value(u"初始示数"));
    }
    if (PrintStage > 4) {
        heading(6.9, QStringLiteral("【用户新装归档信息】"));
        field(kLeft, 7.2, u"用户评价");
        field(kMiddle, 7.2, u"验收人员");
        field(kRight, 7.2, u"验收日期");
        field(kLeft, 7.5, u"验收备注", 6.11);
    }
    // The title stands at 0.7, above everything else; since the text is placed by position,
    // drawing it last makes no difference.
    page.PrintTextOrLine(20, 1.0, 0.7, 0, m_sheetTitle);
}

WATER_MODULE(TNewhookupFrm, "用户新装")
