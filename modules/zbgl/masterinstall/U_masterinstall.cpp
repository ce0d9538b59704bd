/*
 * Takes a master meter's installation order in M_总表申请 through the states 勘察, 施工, 归档 and 已归档, with
 * one tab for each step. The first tab inserts the order; the other three list the orders in their
 * own state, copy the picked one into the entry boxes and pass an update that sets the next state
 * to workorder::commitStageWhere. Orders are found by alias throughout, which is why the
 * application refuses an alias already in use. The meter follows the order: construction moves it
 * from stock to issued, and archiving puts it in service and copies the order into the register
 * D_总表信息.
 */
#include "modules/zbgl/masterinstall/U_masterinstall.h"

#include "runtime/U_subsoft.h"
#include "runtime/billing/plantables.h"
#include "runtime/clock.h"
#include "runtime/dateentry.h"
#include "runtime/entrychecks.h"
#include "runtime/formhelpers.h"
#include "runtime/guardedbatch.h"
#include "runtime/meterstock.h"
#include "runtime/moduleentry.h"
#include "runtime/workorder/workorder.h"

#include "platform/ui/stringgrid.h"

#include <QComboBox>
#include <QEvent>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QVBoxLayout>

namespace {

using entry::Rule;

// The order kind handed to commitStageWhere by the survey, construction and archive steps.
const workorder::OrderKind &kind()
{
    return workorder::masterInstallation();
}

// The alias must stay the second column, since SGrid_BClick copies cell 2 into the alias box.
const QString kSurveyList
    = QStringLiteral("select 总表名称,总表别名,总表性质,维护人员,水损定额,传票状态 from M_总表申请 "
                     "where 传票状态='勘察' order by 传票ID");
// SGrid_CClick likewise relies on the alias being the second column.
const QString kConstructionList = QStringLiteral(
    "select 总表名称,总表别名,总表性质,维护人员,水表编号,施工日期,传票状态 from M_总表申请 "
    "where 传票状态='施工' order by 传票ID");
// SGrid_DClick reads the alias from column 2 and the meter number from column 9, so a column added
// or moved before 水表编号 means changing the handler as well.
const QString kArchiveList = QStringLiteral(
    "select 总表名称,总表别名,总表性质,安装地址,申请时间,维护人员,水损定额,勘察时间,水表编号,"
    "施工日期,归档备注,归档日期,传票状态 from M_总表申请 where 传票状态='归档' order by 传票ID");

// Widths of the register D_总表信息, which the archive copies the order into: the
// order's own columns are wider, so the entries are held to the register's.
constexpr int kRegisterNameWidth = 16;
// Applied twice: to the survey entry, and again to the stored order when it is archived.
constexpr int kRegisterStaffWidth = 8;

// The condition that finds an order, and in the application batch also a register row. The alias
// goes through quoted() here, so callers pass it as plain text.
QString byAlias(const QString &alias)
{
    return QStringLiteral("总表别名=") + quoted(alias);
}

// Used for the application, survey and archive dates; the construction date is entered by the user
// instead.
QString today()
{
    return shortDate(workstation::today());
}

} // namespace

// PageControl must exist before the tabs, which are built inside it, and connectHandlers must come
// last because it uses the widgets the four create methods assign.
TMasterinstallFrm::TMasterinstallFrm()
{
    setObjectName(QStringLiteral("MasterinstallFrm"));
    PageControl = named(new QTabWidget(this), "PageControl");
    (new QVBoxLayout(this))->addWidget(PageControl);
    createApplicationTab();
    createSurveyTab();
    createConstructionTab();
    createArchiveTab();
    connectHandlers();
}

// Builds the entry form for a new order. Sheet_A gets no layout of its own: the group box is sized
// here and placed by Sheet_AResize.
void TMasterinstallFrm::createApplicationTab()
{
    Sheet_A = named(new QWidget(PageControl), "Sheet_A");
    GouBox_AA = named(new QGroupBox(QStringLiteral("总表申请"), Sheet_A), "GouBox_AA");
    auto *form = new QFormLayout(GouBox_AA);
    form->setLabelAlignment(Qt::AlignRight);
    // Filled in openModule with the group names already in the register.
    form->addRow(QStringLiteral("总表名称："), CmbBox_AA = newCombo(GouBox_AA, "CmbBox_AA"));
    form->addRow(QStringLiteral("总表别名："), Edit_AA = newEdit(GouBox_AA, "Edit_AA"));
    form->addRow(QStringLiteral("总表性质："),
                 CmbBox_AB = newCombo(GouBox_AA, "CmbBox_AB",
                                      {QStringLiteral("一级总表"), QStringLiteral("水井总表")}));
    // What the kind decides is seen nowhere else: a group without a first-level master
    // meter has an empty master-meter entry and report in every plan.
    auto *natureHelp = named(
        new QLabel(QStringLiteral("说明：总表性质为“一级总表”的总表进入抄表计划，在总表水量录入中"
                                  "录入示数，本组的供水量、水损和经营报表、收益报表都按一级"
                                  "总表统计；“水井总表”不进入抄表计划。"),
                   GouBox_AA),
        "Lb_Nature");
    natureHelp->setWordWrap(true);
    markAsHelp(natureHelp);
    form->addRow(natureHelp);
    form->addRow(QStringLiteral("安装地址："), Edit_AB = newEdit(GouBox_AA, "Edit_AB"));
    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(Bt_AB = newButton(GouBox_AA, "Bt_AB", QStringLiteral("提交勘察")));
    buttons->addWidget(Bt_AA = newButton(GouBox_AA, "Bt_AA", QStringLiteral("关闭")));
    form->addRow(buttons);
    // No layout sizes the box, so it takes its size from its contents, with a width of at least
    // 360.
    GouBox_AA->setMinimumWidth(360);
    GouBox_AA->resize(GouBox_AA->sizeHint());
    PageControl->addTab(Sheet_A, QStringLiteral("总表报装申请"));
}

// addStageTab supplies the page, the grid and the entry panel; the members keep pointers to them
// for the handlers. The construction and archive tabs are built the same way.
void TMasterinstallFrm::createSurveyTab()
{
    workorder::StageTab stage
        = workorder::addStageTab(PageControl, {.tab = "Sheet_B",
                                               .caption = QStringLiteral("总表报装勘察"),
                                               .listCaption = QStringLiteral("待勘察总表"),
                                               .grid = "SGrid_B"});
    Sheet_B = stage.tab;
    SGrid_B = stage.grid;
    workorder::EntryArea &area = stage.entry;
    QWidget *pan = area.panel;
    area.addField(QStringLiteral("总表别名："), Edit_BA = newEdit(pan, "Edit_BA"));
    area.addField(QStringLiteral("维护人员："), CmbBox_BA = newCombo(pan, "CmbBox_BA"));
    area.addField(QStringLiteral("水损定额："), Edit_BB = newEdit(pan, "Edit_BB"));
    area.addButtons({Bt_BA = newButton(pan, "Bt_BA", QStringLiteral("提交施工")),
                     Bt_BB = newButton(pan, "Bt_BB", QStringLiteral("关闭"))});
}

void TMasterinstallFrm::createConstructionTab()
{
    workorder::StageTab stage
        = workorder::addStageTab(PageControl, {.tab = "Sheet_C",
                                               .caption = QStringLiteral("总表报装施工"),
                                               .listCaption = QStringLiteral("待施工总表"),
                                               .grid = "SGrid_C"});
    Sheet_C = stage.tab;
    SGrid_C = stage.grid;
    workorder::EntryArea &area = stage.entry;
    QWidget *pan = area.panel;
    area.addField(QStringLiteral("总表别名："), Edit_CA = newEdit(pan, "Edit_CA"));
    // Stays unfilled until an order is picked, when SGrid_CClick loads the meters in stock.
    area.addField(QStringLiteral("水表编号："), CmbBox_CA = newCombo(pan, "CmbBox_CA"));
    area.addField(QStringLiteral("施工日期："), DtEdit_CA = newDateEdit(pan, "DtEdit_CA"));
    area.addButtons({Bt_CB = newButton(pan, "Bt_CB", QStringLiteral("提交归档")),
                     Bt_CA = newButton(pan, "Bt_CA", QStringLiteral("关闭"))});
}

void TMasterinstallFrm::createArchiveTab()
{
    workorder::StageTab stage
        = workorder::addStageTab(PageControl, {.tab = "Sheet_D",
                                               .caption = QStringLiteral("总表报装归档"),
                                               .listCaption = QStringLiteral("待归档总表"),
                                               .grid = "SGrid_D"});
    Sheet_D = stage.tab;
    SGrid_D = stage.grid;
    workorder::EntryArea &area = stage.entry;
    QWidget *pan = area.panel;
    area.addField(QStringLiteral("总表别名："), Edit_DB = newEdit(pan, "Edit_DB"));
    area.addField(QStringLiteral("水表编号："), Edit_DC = newEdit(pan, "Edit_DC"));
    // This remark is stored in the order's 归档备注 column when the order is archived.
    area.addField(QStringLiteral("施工备注："), Edit_DA = newEdit(pan, "Edit_DA"));
    area.addButtons({Bt_DA = newButton(pan, "Bt_DA", QStringLiteral("归档")),
                     Bt_DB = newButton(pan, "Bt_DB", QStringLiteral("关闭"))});
}

void TMasterinstallFrm::connectHandlers()
{
    // The resize of Sheet_A is seen through eventFilter; the other three tabs are bound to their
    // show handlers, which read their lists.
    Sheet_A->installEventFilter(this);
    bind(Bt_AB, &QPushButton::clicked, &TMasterinstallFrm::Bt_ABClick);
    workorder::bindShow(this, Sheet_B, &TMasterinstallFrm::Sheet_BShow);
    bind(SGrid_B, &ui::StringGrid::cellClicked, &TMasterinstallFrm::SGrid_BClick);
    bind(Bt_BA, &QPushButton::clicked, &TMasterinstallFrm::Bt_BAClick);
    workorder::bindShow(this, Sheet_C, &TMasterinstallFrm::Sheet_CShow);
    bind(SGrid_C, &ui::StringGrid::cellClicked, &TMasterinstallFrm::SGrid_CClick);
    bind(Bt_CB, &QPushButton::clicked, &TMasterinstallFrm::Bt_CBClick);
    workorder::bindShow(this, Sheet_D, &TMasterinstallFrm::Sheet_DShow);
    bind(SGrid_D, &ui::StringGrid::cellClicked, &TMasterinstallFrm::SGrid_DClick);
    bind(Bt_DA, &QPushButton::clicked, &TMasterinstallFrm::Bt_DAClick);
    // The four close buttons share one handler, since each closes the whole form.
    for (QPushButton *close : {Bt_AA, Bt_BB, Bt_CA, Bt_DB})
        bind(close, &QPushButton::clicked, &TMasterinstallFrm::Bt_AAClick);
}

// Reacts to the resize of Sheet_A only. The event is still passed on to the base class, so the
// page gets its normal handling.
bool TMasterinstallFrm::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == Sheet_A && event->type() == QEvent::Resize)
        guarded([this] { Sheet_AResize(); });
    return ModuleForm::eventFilter(watched, event);
}

void TMasterinstallFrm::openModule()
{
    // Grouping lists a name once even when the group has several master meters: DQ-1 and DQ-2,
    // both in 东区, give a single entry.
    workorder::fillPickLists(
        *this, QStringLiteral("select 总表名称 from D_总表信息 group by 总表名称"), {CmbBox_AA});
    workorder::fillStaffLists(*this, {CmbBox_BA});
    // The lists of the other tabs are not loaded here; their show handlers do that.
    PageControl->setCurrentWidget(Sheet_A);
}

void TMasterinstallFrm::Sheet_AResize()
{
    centreInParent(GouBox_AA);
}

// --- application ----------------------------------------------------------------------

void TMasterinstallFrm::Bt_ABClick()
{
    // Checks the entries, then inserts the order in state 勘察 if the alias is free. The order table
    // is counted whatever the state, so an archived order still holds its alias until the order
    // itself is deleted, as the closure of a master meter does.
    const QString group = entry::text(CmbBox_AA);
    const QString alias = entry::text(Edit_AA);
    const QString nature = entry::text(CmbBox_AB);
    const QString address = entry::text(Edit_AB);
    const std::pair<QString, QString> required[] = {
        {group, QStringLiteral("请输入总表名称或者选择总表名称！")},
        {alias, QStringLiteral("请输入总表别名！")},
        {nature, QStringLiteral("请选择总表性质！")},
        {address, QStringLiteral("请输入总表安装地址！")},
    };
    // Entries are checked in the order listed, and only the first empty one is reported.
    for (const auto &[text, message] : required) {
        if (text.isEmpty()) {
            showTip(message);
            return;
        }
    }
    // Name, alias and kind are held to the register's width of 16 characters, so that the archive
    // check on the same columns will not turn the order away later.
    if (!entry::checkFields(
            {{CmbBox_AA, Rule::Text, QStringLiteral("总表名称"), kRegisterNameWidth},
             {Edit_AA, Rule::Text, QStringLiteral("总表别名"), kRegisterNameWidth},
             {CmbBox_AB, Rule::Text, QStringLiteral("总表性质"), kRegisterNameWidth},
             {Edit_AB, Rule::Text, QStringLiteral("安装地址"), 30}}))
        return;
    // A result here is the message to show; the focus returns to the name so it can be corrected.
    if (const auto problem = billing::groupNameProblem(group)) {
        showTip(*problem);
        CmbBox_AA->setFocus();
        return;
    }
    // The alias is checked and taken in one batch, so two workstations applying for one
    // alias are served one after the other and the second is refused.
    const QString statement
        = guard::lockInto(QStringLiteral("@wh_registered"), QStringLiteral("count(*)"),
                          QStringLiteral("D_总表信息 where ") + byAlias(alias))
          + guard::refuseUnless(QStringLiteral("@wh_registered = 0"),
                                QStringLiteral("该总表已经存在，请重新输入总表别名！"))
          + guard::lockInto(QStringLiteral("@wh_applied"), QStringLiteral("count(*)"),
                            QStringLiteral("M_总表申请 where ") + byAlias(alias))
          + guard::refuseUnless(QStringLiteral("@wh_applied = 0"),
                                QStringLiteral("该总表已经申请安装，请重新输入总表别名！"))
          + QStringLiteral("insert into M_总表申请 (总表名称,总表别名,总表性质,安装地址,申请时间,"
                           "传票状态) values (")
          + QStringList{quoted(group),   quoted(alias),   quoted(nature),
                        quoted(address), quoted(today()), quoted(QStringLiteral("勘察"))}
                .join(u',')
          + QStringLiteral(");\n");
    // After a refusal the entries stay, so the user can change the alias and submit again without
    // retyping the rest.
    if (!guard::runGuarded(OperatorName, *pQuery, statement))
        return;
    entry::clear({CmbBox_AA, Edit_AA, Edit_AB, CmbBox_AB});
    showTip(QStringLiteral("总表申请成功！"));
}

// --- survey ---------------------------------------------------------------------------

void TMasterinstallFrm::Sheet_BShow()
{
    workorder::showList(*this, SGrid_B, kSurveyList);
}

// Only the alias is taken from the list; staff and quota are entered by the user.
void TMasterinstallFrm::SGrid_BClick()
{
    workorder::copyCells(SGrid_B, {{2, Edit_BA}});
}

// Records the maintenance staff and the loss quota and moves the order from 勘察 to 施工. The alias is
// tested last, so a missing pick is reported only once both entries are filled and valid.
void TMasterinstallFrm::Bt_BAClick()
{
    const QString staff = entry::text(CmbBox_BA);
    const QString quota = entry::text(Edit_BB);
    const QString alias = entry::text(Edit_BA);
    if (staff.isEmpty()) {
        showTip(QStringLiteral("选择总表维护人员！"));
        return;
    }
    if (quota.isEmpty()) {
        showTip(QStringLiteral("设定总表定额！"));
        return;
    }
    if (!entry::checkFields(
            {{CmbBox_BA, Rule::Text, QStringLiteral("维护人员"), kRegisterStaffWidth},
             {Edit_BB, Rule::WholeNumber, QStringLiteral("水损定额")}}))
        return;
    if (alias.isEmpty()) {
        showTip(workorder::noOrderPickedMessage());
        return;
    }
    // The four values go in through a single arg call, which replaces all places at once. With
    // chained calls, a staff text containing %2 would be taken for the place of the quota.
    const QString changes = QStringLiteral("update M_总表申请 set 维护人员=%1,水损定额=%2,"
                                           "传票状态='施工',勘察时间=%3 where %4;\n")
                                .arg(quoted(staff), quoted(quota), quoted(today()), byAlias(alias));
    // 勘察 is the state the order is expected to be in, the same one kSurveyList selects by; the two
    // must stay in step.
    workorder::commitStageWhere(*this, kind(), byAlias(alias), QStringLiteral("勘察"), changes,
                                kSurveyList, SGrid_B);
    // The entries are emptied whatever the outcome, so another attempt starts with a new pick from
    // the list.
    entry::clear({CmbBox_BA, Edit_BA, Edit_BB});
}

// --- construction ---------------------------------------------------------------------

void TMasterinstallFrm::Sheet_CShow()
{
    // The list is read again and the boxes are emptied, so a pick made before the tab was left
    // does not remain beside a new list.
    workorder::showList(*this, SGrid_C, kConstructionList);
    entry::clear({Edit_CA, CmbBox_CA});
}

void TMasterinstallFrm::SGrid_CClick()
{
    // Only meters in state 正品 are offered. The list can be out of date by the time the order is
    // submitted, so the batch in Bt_CBClick checks the meter again.
    workorder::copyCells(SGrid_C, {{2, Edit_CA}});
    // The stock is read again at every pick.
    workorder::fillPickLists(
        *this,
        QStringLiteral("select 水表编号 from E_水表信息 where 水表状态='正品' order by 水表编号"),
        {CmbBox_CA});
}

// Records the fitted meter and the construction date and moves the order from 施工 to 归档. The
// meter's change of state and the order's update travel in one text of changes, with the meter
// first.
void TMasterinstallFrm::Bt_CBClick()
{
    const QString meter = entry::text(CmbBox_CA);
    const QString alias = entry::text(Edit_CA);
    if (meter.isEmpty()) {
        showTip(QStringLiteral("选择该总表所用的水表编号！"));
        return;
    }
    if (alias.isEmpty()) {
        showTip(QStringLiteral("选择你需要录入施工信息的总表！"));
        return;
    }
    if (!entry::checkFields(
            {{CmbBox_CA, Rule::Text, QStringLiteral("水表编号"), meterstock::kNumberWidth}}))
        return;
    // Without a valid date nothing is written, and the entries stay for correction.
    const std::optional<QDate> fitted = checkedDate(DtEdit_CA, QStringLiteral("施工日期"));
    if (!fitted)
        return;
    // The meter leaves stock only if it is still there: a meter another workstation
    // has issued meanwhile is refused, and a typed number must name a meter in stock.
    const QString changes
        = meterstock::move(meter, meterstock::kInStock, meterstock::kIssued)
          + QStringLiteral(
                "update M_总表申请 set 水表编号=%1,施工日期=%2,传票状态='归档' where %3;\n")
                .arg(quoted(meter), quoted(shortDate(*fitted)), byAlias(alias));
    // The expected state 施工 matches the filter of kConstructionList, which is also passed along
    // with the grid it fills.
    workorder::commitStageWhere(*this, kind(), byAlias(alias), QStringLiteral("施工"), changes,
                                kConstructionList, SGrid_C);
    entry::clear({CmbBox_CA, Edit_CA});
}

// --- archive --------------------------------------------------------------------------

void TMasterinstallFrm::Sheet_DShow()
{
    // The remark is emptied together with the pick, so it cannot be filed with a different order.
    workorder::showList(*this, SGrid_D, kArchiveList);
    entry::clear({Edit_DA, Edit_DB, Edit_DC});
}

void TMasterinstallFrm::SGrid_DClick()
{
    // Column 2 is the alias and column 9 the meter number in kArchiveList.
    workorder::copyCells(SGrid_D, {{2, Edit_DB}, {9, Edit_DC}});
}

// Closes the order and enters the master meter in the register. The changes run in a fixed order:
// compare the meter with the order, check the text lengths, put the meter in service, mark the
// order 已归档, then copy it into D_总表信息.
void TMasterinstallFrm::Bt_DAClick()
{
    const QString remark = Edit_DA->text();
    const QString alias = Edit_DB->text();
    const QString meter = Edit_DC->text();
    if (alias.trimmed().isEmpty()) {
        showTip(workorder::noOrderPickedMessage());
        return;
    }
    if (!entry::checkFields({{Edit_DA, Rule::Text, QStringLiteral("施工备注"), 50}}))
        return;
    // Shared by both counts and by the final insert, so the row that was checked is the row that
    // is copied. A name of 17 characters, for example, makes @wh_fits 0 and the archive is
    // refused. The later update changes the state and the remark but not the alias, so the insert
    // still finds the order.
    const QString order = QStringLiteral("M_总表申请 where ") + byAlias(alias);
    // The register row and the meter's state take the meter the construction recorded;
    // the order's texts must fit the register, else nothing of the archive is written.
    const QString changes
        = guard::lockInto(QStringLiteral("@wh_fitted"), QStringLiteral("count(*)"),
                          order + QStringLiteral(" and 水表编号=") + quoted(meter))
          + guard::refuseUnless(
              QStringLiteral("@wh_fitted > 0"),
              QStringLiteral("水表编号与施工登记的水表不一致，请在列表中重新选择总表！"))
          + guard::lockInto(QStringLiteral("@wh_fits"), QStringLiteral("count(*)"),
                            order
                                + QStringLiteral(" and char_length(总表名称)<=%1 and "
                                                 "char_length(总表别名)<=%1 and "
                                                 "char_length(coalesce(总表性质,''))<=%1 and "
                                                 "char_length(coalesce(维护人员,''))<=%2")
                                      .arg(kRegisterNameWidth)
                                      .arg(kRegisterStaffWidth))
          + guard::refuseUnless(
              QStringLiteral("@wh_fits > 0"),
              QStringLiteral("该总表的名称、别名、性质或维护人员超出总表信息的长度，"
                             "不能归档！"))
          + meterstock::move(meter, meterstock::kIssued, meterstock::kInService)
          + QStringLiteral(
                "update M_总表申请 set 传票状态='已归档',归档备注=%1,归档日期=%2 where %3;\n")
                .arg(quoted(remark), quoted(today()), byAlias(alias))
          + QStringLiteral(
              "insert into D_总表信息 (总表名称,总表别名,水表编号,管理人员,总表位置,总表性质,"
              "水损定额) select 总表名称,总表别名,水表编号,维护人员,安装地址,总表性质,"
              "水损定额 from ")
          + order + QStringLiteral(";\n");
    // The expected state is 归档, waiting to be archived; 已归档 is the one the changes set, and it
    // takes the order off this list.
    workorder::commitStageWhere(*this, kind(), byAlias(alias), QStringLiteral("归档"), changes,
                                kArchiveList, SGrid_D);
    entry::clear({Edit_DA, Edit_DB, Edit_DC});
}

// Also serves the close buttons of the other three tabs. Entries not yet submitted are not saved.
void TMasterinstallFrm::Bt_AAClick()
{
    close();
}

WATER_MODULE(TMasterinstallFrm, "总表报装")
