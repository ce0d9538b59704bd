/*
 * Runs a form with three pages that create, delete and submit rows of J_抄表计划. The constructor
 * builds the pages and then connects their signals; openModule fills the two group lists. On the
 * delete and submit pages, showing the page reads the plans into a grid, clicking a row copies the
 * plan's name to an edit, and the button looks that name up again in the database before it acts.
 * The handlers share pQuery: a successful deletion or submission leaves the new plan list in it,
 * from which the grid is filled, and both then reset the group lists.
 */
#include "modules/csgl/readplan/U_readplan.h"

#include "runtime/U_subsoft.h"
#include "runtime/billing/plantables.h"
#include "runtime/clock.h"
#include "runtime/dateentry.h"
#include "runtime/formhelpers.h"
#include "runtime/moduleentry.h"
#include "runtime/progress.h"

#include "platform/ui/dialogs.h"
#include "platform/ui/stringgrid.h"

#include <QComboBox>
#include <QDate>
#include <QEvent>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QTabWidget>
#include <QVBoxLayout>

#include <optional>
#include <utility>

namespace {

// The grid handlers read the name from column 1 and the state from column 6, the first and sixth
// fields selected here. A change of field order has to be made in both plan selects and in those
// handlers.
const QString kAllPlans = QStringLiteral(
    "select 计划名称,抄表日期,抄表范围,时间跨度,抄表月份,计划状态 from J_抄表计划 order by 抄表日期");
// Leaves out plans in state 完成 alone, so a plan in another closed state is still listed and
// SGrid_BClick has to refuse it. A null state would drop out too, as the comparison is then null.
const QString kOpenPlans = QStringLiteral(
    "select 计划名称,抄表日期,抄表范围,时间跨度,抄表月份,计划状态 from J_抄表计划 where  "
    "not(计划状态='完成')  order by 抄表日期");
// The grouping lists a name once however many rows of D_总表信息 carry it.
const QString kGroups = QStringLiteral(
    "select 总表名称 from D_总表信息 group by 总表名称 order by  总表名称");

// Offers 01 to 12 with nothing chosen. buildPlanName takes the empty text as "not chosen yet".
QComboBox *newMonthBox(QWidget *parent, const char *name)
{
    auto *box = named(new QComboBox(parent), name);
    // Padded to two digits: 3 becomes "03". toInt reads base 10, so "08" still comes back as 8.
    for (int month = 1; month <= 12; ++month)
        box->addItem(QStringLiteral("%1").arg(month, 2, 10, QLatin1Char('0')));
    // Qt makes the first item added to an empty box current, so without this line January would
    // count as chosen.
    box->setCurrentIndex(-1);
    return box;
}

// Puts a captioned list into row 0 of the panel's grid. The group box is the list's parent and
// destroys it.
QListWidget *newGroupList(QWidget *parent, QGridLayout *layout, const QString &caption,
                          const char *name, int column)
{
    auto *box = new QGroupBox(caption, parent);
    auto *list = named(new QListWidget(box), name);
    (new QVBoxLayout(box))->addWidget(list);
    layout->addWidget(box, 0, column);
    return list;
}

// The row must exist: item() returns null for a row outside the list.
QString listText(const QListWidget *list, int row)
{
    return list->item(row)->text();
}

} // namespace

// The pages come before connectHandlers, which needs their widgets to exist. Connecting last also
// means that filling the month boxes runs no handler.
TReadplanFrm::TReadplanFrm()
{
    setObjectName(QStringLiteral("ReadplanFrm"));
    setWindowTitle(QStringLiteral("抄表计划管理"));
    PageControl = named(new QTabWidget(this), "PageControl");
    (new QVBoxLayout(this))->addWidget(PageControl);
    createPlanPage();
    createDeletePage();
    createSubmitPage();
    connectHandlers();
}

void TReadplanFrm::createPlanPage()
{
    Sheet_A = named(new QWidget(PageControl), "Sheet_A");
    PageControl->addTab(Sheet_A, QStringLiteral("生成抄表计划"));
    Pan_AA = named(new QWidget(Sheet_A), "Pan_AA");
    // The panel keeps this size and lies in no layout of Sheet_A, so its position has to be set by
    // code: in openModule and on each resize in eventFilter.
    Pan_AA->setFixedSize(640, 420);
    auto *grid = new QGridLayout(Pan_AA);
    ListBox_AA = newGroupList(Pan_AA, grid, QStringLiteral("所有总表"), "ListBox_AA", 0);
    auto *buttons = new QVBoxLayout;
    buttons->addStretch();
    Bt_AA = named(new QPushButton(QStringLiteral("全选"), Pan_AA), "Bt_AA");
    Bt_AB = named(new QPushButton(QStringLiteral("单选"), Pan_AA), "Bt_AB");
    Bt_AC = named(new QPushButton(QStringLiteral("删除"), Pan_AA), "Bt_AC");
    for (QPushButton *button : {Bt_AA, Bt_AB, Bt_AC})
        buttons->addWidget(button);
    buttons->addStretch();
    grid->addLayout(buttons, 0, 1);
    ListBox_AB = newGroupList(Pan_AA, grid, QStringLiteral("抄表总表"), "ListBox_AB", 2);

    auto *fields = new QGridLayout;
    CmbBox_AA = newMonthBox(Pan_AA, "CmbBox_AA");
    CmbBox_AB = newMonthBox(Pan_AA, "CmbBox_AB");
    Edit_AA = newEdit(Pan_AA, "Edit_AA", true);
    DtEdit_AA = newDateEdit(Pan_AA, "DtEdit_AA");
    fields->addWidget(new QLabel(QStringLiteral("开始月份："), Pan_AA), 0, 0);
    fields->addWidget(CmbBox_AA, 0, 1);
    fields->addWidget(new QLabel(QStringLiteral("终止月份："), Pan_AA), 0, 2);
    fields->addWidget(CmbBox_AB, 0, 3);
    fields->addWidget(new QLabel(QStringLiteral("抄表计划："), Pan_AA), 1, 0);
    fields->addWidget(Edit_AA, 1, 1);
    fields->addWidget(new QLabel(QStringLiteral("抄表日期："), Pan_AA), 1, 2);
    fields->addWidget(DtEdit_AA, 1, 3);
    grid->addLayout(fields, 1, 0, 1, 3);

    auto *actions = new QHBoxLayout;
    actions->addStretch();
    Bt_AD = named(new QPushButton(QStringLiteral("生成计划"), Pan_AA), "Bt_AD");
    Bt_AE = named(new QPushButton(QStringLiteral("关闭"), Pan_AA), "Bt_AE");
    actions->addWidget(Bt_AD);
    actions->addWidget(Bt_AE);
    grid->addLayout(actions, 2, 0, 1, 3);
    grid->setRowStretch(0, 1);
    // Installed once Pan_AA exists, since the filter moves that panel.
    Sheet_A->installEventFilter(this);
}

void TReadplanFrm::createDeletePage()
{
    EntryPage entry = addEntryPage(PageControl, "Sheet_B", QStringLiteral("删除抄表计划"),
                                   QStringLiteral("抄表计划"), "SGrid_A");
    Sheet_B = entry.page;
    SGrid_A = entry.grid;
    // Here the list stands above the panel.
    auto *layout = static_cast<QVBoxLayout *>(Sheet_B->layout());
    // Taking the panel out of the layout leaves its parent unchanged; adding it again appends it
    // below the grid. The cast holds only while addEntryPage gives the page a QVBoxLayout.
    layout->removeWidget(entry.panel);
    layout->addWidget(entry.panel);
    entry.addField(QStringLiteral("计划名称："), Edit_BA = newEdit(entry.panel, "Edit_BA", true));
    Bt_BA = named(new QPushButton(QStringLiteral("删除计划"), entry.panel), "Bt_BA");
    Bt_BB = named(new QPushButton(QStringLiteral("关闭"), entry.panel), "Bt_BB");
    entry.addButtons({Bt_BA, Bt_BB});
}

void TReadplanFrm::createSubmitPage()
{
    EntryPage entry = addEntryPage(PageControl, "Sheet_C", QStringLiteral("提交抄表计划"),
                                   QStringLiteral("抄表计划"), "SGrid_B");
    Sheet_C = entry.page;
    SGrid_B = entry.grid;
    entry.addField(QStringLiteral("计划名称："), Edit_CA = newEdit(entry.panel, "Edit_CA", true));
    Bt_CA = named(new QPushButton(QStringLiteral("计划提交"), entry.panel), "Bt_CA");
    Bt_CB = named(new QPushButton(QStringLiteral("关闭"), entry.panel), "Bt_CB");
    entry.addButtons({Bt_CA, Bt_CB});
}

void TReadplanFrm::connectHandlers()
{
    bind(Bt_AA, &QPushButton::clicked, &TReadplanFrm::Bt_AAClick);
    bind(Bt_AB, &QPushButton::clicked, &TReadplanFrm::Bt_ABClick);
    bind(Bt_AC, &QPushButton::clicked, &TReadplanFrm::Bt_ACClick);
    bind(CmbBox_AA, &QComboBox::currentIndexChanged, &TReadplanFrm::CmbBox_AAChange);
    bind(CmbBox_AB, &QComboBox::currentIndexChanged, &TReadplanFrm::CmbBox_ABChange);
    bind(Bt_AD, &QPushButton::clicked, &TReadplanFrm::Bt_ADClick);
    // One handler closes the form for all three pages.
    for (QPushButton *close : {Bt_AE, Bt_BB, Bt_CB})
        bind(close, &QPushButton::clicked, &TReadplanFrm::Bt_AEClick);
    bindPageShow(this, PageControl, Sheet_B, &TReadplanFrm::Sheet_BShow);
    bind(SGrid_A, &ui::StringGrid::cellClicked, &TReadplanFrm::SGrid_AClick);
    bind(Bt_BA, &QPushButton::clicked, &TReadplanFrm::Bt_BAClick);
    bindPageShow(this, PageControl, Sheet_C, &TReadplanFrm::Sheet_CShow);
    bind(SGrid_B, &ui::StringGrid::cellClicked, &TReadplanFrm::SGrid_BClick);
    bind(Bt_CA, &QPushButton::clicked, &TReadplanFrm::Bt_CAClick);
}

// Centres the panel on a resize and re-reads the groups on a show, then hands the event to the
// base class, so nothing is swallowed. A show sent by the window system, such as a restored
// minimised window, is spontaneous and does not re-read them.
bool TReadplanFrm::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == Sheet_A && event->type() == QEvent::Resize)
        centreInParent(Pan_AA);
    // The page comes to the front: its own tab made current, or the module's tab in the
    // main window.
    if (watched == Sheet_A && event->type() == QEvent::Show && !event->spontaneous())
        guarded([this] { Sheet_AShow(); });
    return ModuleForm::eventFilter(watched, event);
}

void TReadplanFrm::openModule()
{
    fillGroupLists();
    PageControl->setCurrentWidget(Sheet_A);
    centreInParent(Pan_AA);
}

void TReadplanFrm::fillGroupLists()
{
    // Emptying the chosen list first turns the refresh into a reset: with nothing to keep, every
    // group goes to ListBox_AA.
    ListBox_AB->clear();
    refreshGroupLists();
}

// Merges the groups in the database with the present choice. With 北区 and 东区 chosen, 东区 deleted and
// 西区 added, 北区 stays in ListBox_AB, 东区 vanishes from both lists, and ListBox_AA offers 南区 and 西区.
void TReadplanFrm::refreshGroupLists()
{
    // A query of its own: the page may come to the front while a handler still reads
    // the form's query.
    db::Query query(pQuery->connection());
    PlainOpen(OperatorName, query, kGroups);
    // Read before the end is tested: no master meter at all gives one blank entry.
    QStringList groups;
    query.first();
    do {
        groups << (query.eof() ? QString() : query.field(0).asString());
        query.next();
    } while (!query.eof());
    // What was chosen stays chosen while its group is still there.
    QStringList chosen;
    // Goes from the last row up, so that taking an item out does not shift the rows still to be
    // visited. takeItem hands the item over, hence the delete.
    for (int row = ListBox_AB->count() - 1; row >= 0; --row) {
        if (groups.contains(listText(ListBox_AB, row)))
            chosen.prepend(listText(ListBox_AB, row));
        else
            delete ListBox_AB->takeItem(row);
    }
    ListBox_AA->clear();
    for (const QString &group : std::as_const(groups)) {
        if (!chosen.contains(group))
            ListBox_AA->addItem(group);
    }
}

void TReadplanFrm::Sheet_AShow()
{
    // Long work of the form (a creation, a submission) is using the connection: the
    // list is read again when the page next comes to the front.
    if (progress::Work::current())
        return;
    // A group installed or closed since (on another tab or workstation) shows as it
    // is now, not as it was when the module was opened.
    refreshGroupLists();
}

// Replaces whatever result pQuery held, so a caller must be done with its earlier rows.
void TReadplanFrm::refill(const QString &statement, ui::StringGrid *grid)
{
    PlainOpen(OperatorName, *pQuery, statement);
    FillGridFromDataSet(*pQuery, grid);
}

// --- Creation -------------------------------------------------------------------

void TReadplanFrm::Bt_AAClick()
{
    // The earlier choice is dropped, not added to: with 北区 chosen and 东区 and 南区 left, the result
    // is 东区 and 南区, and 北区 is in neither list. A second press empties both lists.
    // refreshGroupLists offers the dropped groups again.
    ListBox_AB->clear();
    for (int row = 0; row < ListBox_AA->count(); ++row)
        ListBox_AB->addItem(listText(ListBox_AA, row));
    ListBox_AA->clear();
}

void TReadplanFrm::Bt_ABClick()
{
    const int row = ListBox_AA->currentRow();
    // The negative row is tested first because item(-1) is null. A row can be current without
    // being selected, so the selection is tested as well.
    if (row < 0 || !ListBox_AA->item(row)->isSelected()) {
        showTip(QStringLiteral("还没有从所有总表中选中总表!"));
        return;
    }
    // The text is copied before the item that holds it is destroyed.
    ListBox_AB->addItem(listText(ListBox_AA, row));
    delete ListBox_AA->takeItem(row);
}

void TReadplanFrm::Bt_ACClick()
{
    // The group does not go back to ListBox_AA at once; it reappears there at the next refresh.
    // With nothing selected the button does nothing.
    const int row = ListBox_AB->currentRow();
    if (row >= 0 && ListBox_AB->item(row)->isSelected())
        delete ListBox_AB->takeItem(row);
}

void TReadplanFrm::CmbBox_AAChange()
{
    buildPlanName();
}

void TReadplanFrm::CmbBox_ABChange()
{
    buildPlanName();
}

// Called for a change in either month box, so the order in which the two are chosen does not
// matter.
void TReadplanFrm::buildPlanName()
{
    const QString start = CmbBox_AA->currentText().trimmed();
    const QString end = CmbBox_AB->currentText().trimmed();
    if (start.isEmpty() || end.isEmpty())
        return;
    // The year comes from the workstation clock. In 2031, months 12 and 01 give 2030N12_2031N01,
    // the start falling in the year before; 01 and 02 would both take 2031.
    Edit_AA->setText(billing::planName(workstation::today().year(), start.toInt(), end.toInt()));
}

void TReadplanFrm::Bt_ADClick()
{
    billing::PlanRequest request;
    request.name = trimmedText(Edit_AA);
    // buildPlanName fills the name once both months are chosen, so an empty name means that a
    // month is still open.
    if (request.name.isEmpty()) {
        showTip(QStringLiteral("选择抄表开始月份和结束月份以设置抄表计划名称!"));
        return;
    }
    const std::optional<QDate> date = checkedDate(DtEdit_AA, QStringLiteral("抄表日期"));
    if (!date)
        return;
    request.readingDate = shortDate(*date);
    // The groups are passed in the order in which they were chosen. An empty list is not tested
    // here: createPlan answers it with a refusal.
    for (int row = 0; row < ListBox_AB->count(); ++row)
        request.groups << listText(ListBox_AB, row).trimmed();
    request.startMonth = CmbBox_AA->currentText().trimmed().toInt();
    request.endMonth = CmbBox_AB->currentText().trimmed().toInt();
    // The dialog comes once the checks have passed: a refusal stands alone.
    std::optional<progress::Work> work;
    // The first callback dereferences work, which stays empty until the second has created it, so
    // createPlan must call the second before it reports any progress.
    const billing::PlanCreated created = billing::createPlan(
        billing::Runner{OperatorName, false}, *pQuery, request,
        [&](int done, int total) { work->advance(done, total); },
        [&] {
            work.emplace(QStringLiteral("生成抄表计划"),
                         QStringLiteral("生成抄表计划[%1]").arg(request.name), 0,
                         QStringLiteral("步"));
            return work->started();
        });
    // Ends the progress dialog before a message is shown. After an early refusal work is still
    // empty and the reset does nothing.
    work.reset();
    // The form stays open with its choices, so the operator can correct them and try again.
    // Without a refusal text it ends silently.
    if (!created.plan) {
        if (!created.refusal.isEmpty())
            showTip(created.refusal);
        return;
    }
    // Meters left out do not stop the creation; they are named before the success message.
    if (const QString leftOut = billing::leftOutMessage(created.leftOut); !leftOut.isEmpty())
        showTip(leftOut);
    showTip(QStringLiteral("抄表计划已经成功生成!"));
    close();
}

void TReadplanFrm::Bt_AEClick()
{
    close();
}

// --- Deletion -------------------------------------------------------------------

void TReadplanFrm::Sheet_BShow()
{
    refill(kAllPlans, SGrid_A);
    Edit_BA->clear();
}

void TReadplanFrm::SGrid_AClick()
{
    const int row = pickedRow(SGrid_A);
    if (row < 0)
        return;
    const QString name = SGrid_A->cell(1, row).trimmed();
    // The state is the one read at the last refill, so Bt_BAClick checks again. A refused click
    // leaves an earlier picked name in Edit_BA.
    if (SGrid_A->cell(6, row).trimmed() != QStringView(billing::kStateReading)) {
        showTip(QStringLiteral("计划[") + name + QStringLiteral("]和此计划有关的信息不能删除！"));
        return;
    }
    Edit_BA->setText(name);
}

void TReadplanFrm::Bt_BAClick()
{
    const QString name = Edit_BA->text();
    if (name.isEmpty()) {
        showTip(QStringLiteral("请从下面列表种选择你需要删除的计划！"));
        return;
    }
    // A plan submitted, deleted or billed since the list was read is refused before the
    // question, not after it was answered; the batch checks again under its locks.
    const billing::Runner run{OperatorName, false};
    // A plan no longer found takes the fixed refusal. The uses of *plan further down rely on that
    // text not being empty.
    const auto plan = billing::findPlan(run, *pQuery, name);
    const QString refusal = plan ? billing::deletionRefusal(run, *pQuery, *plan)
                                 : billing::deletionRefusedMessage();
    if (!refusal.isEmpty()) {
        Edit_BA->clear();
        showTip(refusal);
        refill(kAllPlans, SGrid_A);
        return;
    }
    const int answer = ShowMessageBox(QStringLiteral("你确实需要删除计划[") + name
                                          + QStringLiteral("]和此计划有关想的信息吗？"),
                                      QStringLiteral("提示"), ui::MbOkCancel);
    // Cleared before the answer is looked at, so after a cancel the plan has to be picked again.
    Edit_BA->clear();
    if (answer != ui::IdOk)
        return;
    // The list select travels with the deletion, and on success its rows are what pQuery holds for
    // the fill below. On failure the list is read separately.
    if (!billing::deletePlan(run, *pQuery, *plan, kAllPlans)) {
        refill(kAllPlans, SGrid_A);
        return;
    }
    FillGridFromDataSet(*pQuery, SGrid_A);
    // The plan's groups may be chosen for a new plan again.
    fillGroupLists();
    showTip(QStringLiteral("计划[") + name + QStringLiteral("]和此计划有关的信息成功删除！"));
}

// --- Submission -----------------------------------------------------------------

void TReadplanFrm::Sheet_CShow()
{
    refill(kOpenPlans, SGrid_B);
    Edit_CA->clear();
}

void TReadplanFrm::SGrid_BClick()
{
    const int row = pickedRow(SGrid_B);
    if (row < 0)
        return;
    const QString name = SGrid_B->cell(1, row).trimmed();
    // Plans in this state pass the filter of kOpenPlans, so they are listed but cannot be picked.
    if (SGrid_B->cell(6, row).trimmed() == QStringView(billing::kStateSubmitted)) {
        showTip(QStringLiteral("计划[") + name + QStringLiteral("]和此计划有关的信息已经提交！"));
        return;
    }
    Edit_CA->setText(name);
}

void TReadplanFrm::Bt_CAClick()
{
    const QString name = Edit_CA->text();
    if (name.isEmpty()) {
        showTip(QStringLiteral("选择你需要提交的计划！"));
        return;
    }
    if (ShowMessageBox(QStringLiteral("要提交的计划[") + name
                           + QStringLiteral("]所有任务都完成了?你确实需要提交计划？"),
                       QStringLiteral("提示"), ui::MbOkCancel)
        != ui::IdOk) {
        return;
    }
    const billing::Runner run{OperatorName, false};
    // Looked up after the question, as the plan may have gone since the list was read or while the
    // question was open.
    const auto plan = billing::findPlan(run, *pQuery, name);
    if (!plan) {
        showTip(billing::submissionRefusedMessage());
        refill(kOpenPlans, SGrid_B);
        return;
    }
    // Each row returned is a master meter still without a reading, and one is enough to stop. The
    // name stays in Edit_CA, so the button can be pressed again once the readings are entered.
    PlainOpen(OperatorName, *pQuery, billing::missingMasterReadings(*plan));
    if (!pQuery->isEmpty()) {
        ShowMessageBox(billing::missingMasterReadingsNotice(*plan), QStringLiteral("提示!"),
                       ui::MbOk);
        return;
    }
    progress::Work work(QStringLiteral("提交抄表计划"), QStringLiteral("提交抄表计划[%1]").arg(name),
                        0, QStringLiteral("步"));
    if (!work.started())
        return;
    const QStringList categories = billing::summaryCategories(run, *pQuery, *plan);
    QStringList parts = billing::planSubmissionParts(
        *plan, categories, billing::partsOfGroups(run, *pQuery, billing::billGroupCounts(*plan)));
    // Has to be the last part: its rows are then left in pQuery for FillGridFromDataSet below.
    parts << kOpenPlans;
    // The total was 0 when the dialog was made, since the number of parts depends on the queries
    // above. It is set here, and the callback then passes only the count done.
    work.advance(0, int(parts.size()));
    if (!run.guardedParts(*pQuery, parts, true, [&](int done) { work.advance(done); })) {
        refill(kOpenPlans, SGrid_B);
        return;
    }
    FillGridFromDataSet(*pQuery, SGrid_B);
    // The plan's groups may be chosen for a new plan again.
    fillGroupLists();
    showTip(QStringLiteral("计划[") + name + QStringLiteral("]提交成功,该计划完全终结！"));
    Edit_CA->clear();
}

WATER_MODULE(TReadplanFrm, "抄表计划")
