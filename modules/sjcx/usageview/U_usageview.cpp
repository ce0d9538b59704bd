/*
 * Lists water consumption from the reading plans on two tabs. The first shows one plan's bill
 * rows, narrowed by group and by a lower and upper volume; the second compares the other plans
 * with a reference plan and shows the meters whose volume rose or fell by at least a given
 * percentage. The constructor builds the tabs and binds the controls, and openModule fills the
 * pick lists from the database. Both search handlers check the input, resolve the plan with
 * findPlan and only then query through the shared pQuery; the comparison gathers its rows in
 * L_跃变查询 before listing them.
 */
#include "modules/sjcx/usageview/U_usageview.h"

#include "runtime/U_subsoft.h"
#include "runtime/billing/plantables.h"
#include "runtime/formhelpers.h"
#include "runtime/moduleentry.h"
#include "runtime/querypage.h"
#include "runtime/scratchtables.h"

#include "platform/ui/stringgrid.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTabWidget>
#include <QVBoxLayout>

using namespace querypage;

namespace {

// Stands for no group filter. It is recognised by comparing the text, so the entry in the pick
// lists and this constant must stay identical.
const QString kAllGroups = QStringLiteral("<所有总表>");

// The bill columns both lists show, in order.
const QStringList kBillColumns = {
    QStringLiteral("用户编号"), QStringLiteral("水表编号"), QStringLiteral("用户姓名"),
    QStringLiteral("所属总表"), QStringLiteral("用水性质"), QStringLiteral("本组序号"),
    QStringLiteral("始抄月份"), QStringLiteral("终抄月份"), QStringLiteral("上期示数"),
    QStringLiteral("本期示数"), QStringLiteral("抄表水量"), QStringLiteral("贴补水量"),
    QStringLiteral("水费单价"), QStringLiteral("抄表水费"), QStringLiteral("容量水费"),
    QStringLiteral("水资源费"), QStringLiteral("最小需量"), QStringLiteral("排污水费"),
    QStringLiteral("上期欠费"), QStringLiteral("滞纳金"), QStringLiteral("本期金额"),
    QStringLiteral("扣除预存"), QStringLiteral("开票金额"), QStringLiteral("预存余额"),
    QStringLiteral("累积欠费"), QStringLiteral("抄表人员"), QStringLiteral("报修电话"),
    QStringLiteral("收费人员"), QStringLiteral("时间跨度"), QStringLiteral("制据日期"),
    QStringLiteral("抄表计划"), QStringLiteral("票据编号"), QStringLiteral("票据状态")};

// The columns a jump copies from the compared plan's row into L_跃变查询.
const QStringList kJumpColumns = {
    QStringLiteral("水表编号"), QStringLiteral("用户编号"), QStringLiteral("用户姓名"),
    QStringLiteral("所属总表"), QStringLiteral("用水性质"), QStringLiteral("本组序号"),
    QStringLiteral("上期示数"), QStringLiteral("本期示数"), QStringLiteral("抄表水量"),
    QStringLiteral("贴补水量"), QStringLiteral("水费单价"), QStringLiteral("抄表水费"),
    QStringLiteral("容量水费"), QStringLiteral("水资源费"), QStringLiteral("最小需量"),
    QStringLiteral("上期欠费"), QStringLiteral("滞纳金"), QStringLiteral("本期金额"),
    QStringLiteral("扣除预存"), QStringLiteral("开票金额"), QStringLiteral("预存余额"),
    QStringLiteral("累积欠费"), QStringLiteral("抄表人员"), QStringLiteral("报修电话"),
    QStringLiteral("时间跨度"), QStringLiteral("收费人员"), QStringLiteral("制据日期"),
    QStringLiteral("票据编号"), QStringLiteral("票据状态"), QStringLiteral("抄表计划")};

const QString kNoPlan = QStringLiteral("请选择你要查询的计划名称！");
const QString kNoGroup = QStringLiteral("请选择你要查询的总表名称！");
// This message and the next also serve the jump tab, where the missing value is a percentage, not
// a volume.
const QString kNoLower = QStringLiteral("缺少你要查询水量大于等于的值，请输入这个查询值！");
const QString kNoUpper = QStringLiteral("缺少你要查询水量小于等于的值，请输入这个查询值！");

QHBoxLayout *row(QVBoxLayout *panel)
{
    auto *line = new QHBoxLayout;
    panel->addLayout(line);
    return line;
}

} // namespace

TUsageviewFrm::TUsageviewFrm()
{
    setObjectName(QStringLiteral("UsageviewFrm"));
    setWindowTitle(QStringLiteral("用水查询"));
    PageControl = named(new QTabWidget(this), "PageControl");
    (new QVBoxLayout(this))->addWidget(PageControl);
    createVolumePage();
    createJumpPage();
    PageControl->setCurrentWidget(Sheet_A);

    bind(Bt_AA, &QPushButton::clicked, &TUsageviewFrm::Bt_AAClick);
    bind(Bt_BA, &QPushButton::clicked, &TUsageviewFrm::Bt_BAClick);
    for (QPushButton *close : {Bt_AB, Bt_BB})
        bind(close, &QPushButton::clicked, &TUsageviewFrm::Bt_ABClick);
    bind(Rad_AA, &QCheckBox::clicked, &TUsageviewFrm::Rad_AAClick);
    bind(Rad_AB, &QCheckBox::clicked, &TUsageviewFrm::Rad_ABClick);
    bind(Rad_BA, &QRadioButton::clicked, &TUsageviewFrm::Rad_BAClick);
    bind(Rad_BB, &QRadioButton::clicked, &TUsageviewFrm::Rad_BBClick);
}

// Builds the tab that lists one plan by volume. The two bounds are check boxes, not an exclusive
// pair, because Bt_AAClick can apply either, both or neither.
void TUsageviewFrm::createVolumePage()
{
    Sheet_A = named(new QWidget(PageControl), "Sheet_A");
    auto *panel = new QWidget(Sheet_A);
    auto *lines = new QVBoxLayout(panel);
    CmbBox_AA = newPickList(panel, "CmbBox_AA");
    CmbBox_AB = newPickList(panel, "CmbBox_AB");
    Rad_AA = named(new QCheckBox(QStringLiteral("用水量大于等于"), panel), "Rad_AA");
    Edit_AA = newEdit(panel, "Edit_AA");
    Rad_AB = named(new QCheckBox(QStringLiteral("用水量小于等于"), panel), "Rad_AB");
    Edit_AB = newEdit(panel, "Edit_AB");
    Bt_AA = named(new QPushButton(QStringLiteral("查询"), panel), "Bt_AA");
    Bt_AB = named(new QPushButton(QStringLiteral("关闭"), panel), "Bt_AB");
    QHBoxLayout *first = row(lines);
    first->addWidget(new QLabel(QStringLiteral("抄表计划："), panel));
    first->addWidget(CmbBox_AA, 1);
    first->addWidget(new QLabel(QStringLiteral("所属总表："), panel));
    first->addWidget(CmbBox_AB, 1);
    first->addStretch();
    QHBoxLayout *second = row(lines);
    for (QWidget *control : std::initializer_list<QWidget *>{Rad_AA, Edit_AA, Rad_AB, Edit_AB,
                                                             Bt_AA, Bt_AB})
        second->addWidget(control);
    second->addStretch();

    GridBox list = addGridBox(Sheet_A, QStringLiteral("用户信息"), "SGrid_A");
    SGrid_A = list.grid;
    auto *layout = new QVBoxLayout(Sheet_A);
    layout->addWidget(panel);
    layout->addWidget(list.box, 1);
    PageControl->addTab(Sheet_A, QStringLiteral("用水信息"));
}

// Builds the tab that compares plans. It differs from the volume tab in its thresholds, which are
// percentages, and in its direction, of which exactly one applies.
void TUsageviewFrm::createJumpPage()
{
    Sheet_B = named(new QWidget(PageControl), "Sheet_B");
    auto *panel = new QWidget(Sheet_B);
    auto *lines = new QVBoxLayout(panel);
    CmbBox_BA = newPickList(panel, "CmbBox_BA");
    CmbBox_BB = newPickList(panel, "CmbBox_BB");
    Rad_BA = named(new QRadioButton(QStringLiteral("跃变大于等于"), panel), "Rad_BA");
    Edit_BA = newEdit(panel, "Edit_BA");
    Rad_BB = named(new QRadioButton(QStringLiteral("跃变小于等于"), panel), "Rad_BB");
    Edit_BB = newEdit(panel, "Edit_BB");
    // Keeps the two directions exclusive, so Bt_BAClick can read Rad_BA alone to tell a rise from
    // a fall.
    auto *direction = new QButtonGroup(panel);
    direction->addButton(Rad_BA);
    direction->addButton(Rad_BB);
    // Starts with one direction chosen; with neither, Bt_BAClick would skip both empty-value
    // checks and take the search as a fall.
    Rad_BA->setChecked(true);
    Bt_BA = named(new QPushButton(QStringLiteral("查询"), panel), "Bt_BA");
    Bt_BB = named(new QPushButton(QStringLiteral("关闭"), panel), "Bt_BB");
    QHBoxLayout *first = row(lines);
    first->addWidget(new QLabel(QStringLiteral("标准计划："), panel));
    first->addWidget(CmbBox_BA, 1);
    first->addWidget(new QLabel(QStringLiteral("所属总表："), panel));
    first->addWidget(CmbBox_BB, 1);
    first->addStretch();
    QHBoxLayout *second = row(lines);
    second->addWidget(Rad_BA);
    second->addWidget(Edit_BA);
    second->addWidget(new QLabel(QStringLiteral("%"), panel));
    second->addWidget(Rad_BB);
    second->addWidget(Edit_BB);
    second->addWidget(new QLabel(QStringLiteral("%"), panel));
    second->addWidget(Bt_BA);
    second->addWidget(Bt_BB);
    second->addStretch();

    GridBox list = addGridBox(Sheet_B, QStringLiteral("用户信息"), "SGrid_B");
    SGrid_B = list.grid;
    auto *layout = new QVBoxLayout(Sheet_B);
    layout->addWidget(panel);
    layout->addWidget(list.box, 1);
    PageControl->addTab(Sheet_B, QStringLiteral("用水跃变"));
}

// Fills the pick lists of both tabs through the shared pQuery, one result after the other. The
// lists show the state at opening; a plan created later is not in them.
void TUsageviewFrm::openModule()
{
    LogAndOpen(OperatorName, *pQuery,
               QStringLiteral("select 总表名称 from D_总表信息 group by 总表名称 order by 总表名称"));
    fillComboFromDataSet(*pQuery, CmbBox_AB, QStringLiteral("总表名称"));
    // Added before the items are copied to CmbBox_BB, so that both tabs offer it as entry 0.
    CmbBox_AB->insertItem(0, kAllGroups);
    CmbBox_AB->setCurrentIndex(-1);
    for (int i = 0; i < CmbBox_AB->count(); ++i)
        CmbBox_BB->addItem(CmbBox_AB->itemText(i));
    // Adding the first item to an empty combo box makes it current, so the choice is taken back
    // here and a search has to ask for one.
    CmbBox_BB->setCurrentIndex(-1);

    LogAndOpen(OperatorName, *pQuery,
               QStringLiteral("select 计划名称 from J_抄表计划 order by 抄表日期"));
    fillComboFromDataSet(*pQuery, CmbBox_AA, QStringLiteral("计划名称"));
    CmbBox_AA->setCurrentIndex(-1);
    for (int i = 0; i < CmbBox_AA->count(); ++i)
        CmbBox_BA->addItem(CmbBox_AA->itemText(i));
    CmbBox_BA->setCurrentIndex(-1);

    // The headings are set once: a later tab switch must not wipe a result.
    setHeadings(SGrid_A, kBillColumns);
    setHeadings(SGrid_B, kBillColumns);
}

// The checks run from the pick lists to the bounds to the plan itself; the first failure shows its
// tip and leaves the grid as it was.
void TUsageviewFrm::Bt_AAClick()
{
    const QString planName = CmbBox_AA->currentText().trimmed();
    if (planName.isEmpty()) {
        showTip(kNoPlan);
        return;
    }
    const QString group = CmbBox_AB->currentText().trimmed();
    if (group.isEmpty()) {
        showTip(kNoGroup);
        return;
    }
    const bool lowerTicked = Rad_AA->isChecked();
    const bool upperTicked = Rad_AB->isChecked();
    if (lowerTicked && Edit_AA->text().isEmpty()) {
        showTip(kNoLower);
        return;
    }
    if (upperTicked && Edit_AB->text().isEmpty()) {
        showTip(kNoUpper);
        return;
    }
    const std::optional<db::Decimal> lower = typedNumber(Edit_AA->text());
    const std::optional<db::Decimal> upper = typedNumber(Edit_AB->text());
    // Ends the search if a ticked bound is not a number. lower and upper are dereferenced further
    // down on the strength of this check, while text beside an unticked box is ignored.
    if ((lowerTicked && !lower) || (upperTicked && !upper)) {
        showTip(notANumberMessage(QStringLiteral("用水量")));
        return;
    }
    const std::optional<billing::Plan> plan =
        billing::findPlan(billing::Runner{OperatorName, true}, *pQuery, planName);
    // The name comes from a list read at opening, so the plan or its bill table may be gone by
    // now.
    if (!plan || !plan->hasBillTable()) {
        showTip(missingPlanMessage(planName));
        return;
    }
    // With neither bound ticked the whole plan (within the group) is listed.
    QStringList conditions;
    if (group != kAllGroups)
        conditions << QStringLiteral("所属总表=") + quoted(group);
    if (lowerTicked)
        conditions << QStringLiteral("抄表水量>=") + lower->toString();
    if (upperTicked)
        conditions << QStringLiteral("抄表水量<=") + upper->toString();
    // With all groups and the bounds 10 and 20, the filter reads where 抄表水量>=10 and 抄表水量<=20. A
    // lower bound above the upper one lists nothing.
    OpenAndFillGrid(OperatorName, *pQuery,
                    QStringLiteral("select 收费与否,") + kBillColumns.join(u',')
                        + QStringLiteral(" from ") + plan->billTable()
                        + (conditions.isEmpty() ? QString()
                                                : QStringLiteral(" where ")
                                                      + conditions.join(QStringLiteral(" and ")))
                        + QStringLiteral(" order by 抄表水量"),
                    SGrid_A);
}

// Compares the other plans with the reference plan, meter by meter, and lists their rows whose
// volume passes the threshold. A meter can appear once for each compared plan; 抄表计划 tells the rows
// apart.
void TUsageviewFrm::Bt_BAClick()
{
    const QString referenceName = CmbBox_BA->currentText().trimmed();
    if (referenceName.isEmpty()) {
        showTip(QStringLiteral("请选择你要查询的标准计划名称！"));
        return;
    }
    const QString group = CmbBox_BB->currentText().trimmed();
    if (group.isEmpty()) {
        showTip(kNoGroup);
        return;
    }
    if (Rad_BA->isChecked() && Edit_BA->text().isEmpty()) {
        showTip(kNoLower);
        return;
    }
    if (Rad_BB->isChecked() && Edit_BB->text().isEmpty()) {
        showTip(kNoUpper);
        return;
    }
    const bool rise = Rad_BA->isChecked();
    const std::optional<db::Decimal> percentage = typedNumber(rise ? Edit_BA->text()
                                                                   : Edit_BB->text());
    if (!percentage) {
        showTip(notANumberMessage(QStringLiteral("跃变百分比")));
        return;
    }
    const billing::Runner run{OperatorName, true};
    const std::optional<billing::Plan> reference = billing::findPlan(run, *pQuery, referenceName);
    if (!reference || !reference->hasBillTable()) {
        showTip(missingPlanMessage(referenceName));
        return;
    }

    // L_跃变查询 has to exist before the batch deletes from it. Input and reference plan are checked
    // earlier, so a refused search changes nothing.
    RunSql(*pQuery, scratch::jumpResultTable(), false);
    // The plans as they are now: one created since the module opened is compared too,
    // one whose bill table is gone is passed over (nothing else of it is read).
    LogAndOpen(OperatorName, *pQuery,
               QStringLiteral("select 计划名称 from J_抄表计划 order by 抄表日期"));
    QStringList names;
    // Read to the end before findPlan is called again, as that runs on the same pQuery.
    for (pQuery->first(); !pQuery->eof(); pQuery->next())
        names << pQuery->field(0).asString().trimmed();
    // For 50 percent and a reference volume of 20, a rise needs at least 20*(100+50)/100 = 30 and
    // a fall at most 20*(100-50)/100 = 10. Multiplying the reference avoids dividing by it, so a
    // reference volume of 0 raises no error; the threshold is then 0 in both directions.
    const QString test = rise ? QStringLiteral("c.抄表水量>=r.抄表水量*(100+%1)/100")
                              : QStringLiteral("c.抄表水量<=r.抄表水量*(100-%1)/100");
    QString where = QStringLiteral(" where ") + test.arg(percentage->toString());
    // The group is taken from the reference row: a meter whose group differs between the plans is
    // found under the reference plan's group, while the list shows the compared row's group.
    if (group != kAllGroups)
        where += QStringLiteral(" and r.所属总表=") + quoted(group);
    const QString copied = kJumpColumns.join(u',');
    QString batch = QStringLiteral("delete from L_跃变查询;\n");
    for (const QString &name : names) {
        // The reference plan is skipped: compared with itself at 0 percent, its rows would pass
        // either test.
        if (name.isEmpty() || name == reference->name())
            continue;
        const std::optional<billing::Plan> compared = billing::findPlan(run, *pQuery, name);
        if (!compared || !compared->hasBillTable())
            continue;
        // c is the compared plan and r the reference. The inner join on the meter number drops a
        // meter that only one of the two plans contains.
        batch += QStringLiteral("insert into L_跃变查询(") + copied + QStringLiteral(") select ")
                 + qualified(QStringLiteral("c"), kJumpColumns) + QStringLiteral(" from ")
                 + compared->billTable() + QStringLiteral(" c join ") + reference->billTable()
                 + QStringLiteral(" r on r.水表编号=c.水表编号") + where + QStringLiteral(";\n");
    }
    // This last statement supplies the rows for the grid; if no plan was compared, it reads the
    // table just emptied.
    batch += QStringLiteral("select ") + kBillColumns.join(u',')
             + QStringLiteral(" from L_跃变查询 order by 所属总表,本组序号");
    OpenAndFillGrid(OperatorName, *pQuery, batch, SGrid_B);
}

void TUsageviewFrm::Bt_ABClick()
{
    close();
}

// Runs on ticking and on unticking, so the value has to be typed again after each click on the
// box.
void TUsageviewFrm::Rad_AAClick()
{
    Edit_AA->clear();
}

void TUsageviewFrm::Rad_ABClick()
{
    Edit_AB->clear();
}

// Clears its own field only, also when the button was already chosen; a percentage typed for the
// other direction stays but is not read while this one is chosen.
void TUsageviewFrm::Rad_BAClick()
{
    Edit_BA->clear();
}

void TUsageviewFrm::Rad_BBClick()
{
    Edit_BB->clear();
}

WATER_MODULE(TUsageviewFrm, "用水查询")
