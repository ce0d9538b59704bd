#include "modules/cwgl/billreprint/U_cphf.h"

#include "runtime/U_subsoft.h"
#include "runtime/billing/plantables.h"
#include "runtime/clock.h"
#include "runtime/dateentry.h"
#include "runtime/formhelpers.h"
#include "runtime/moduleentry.h"
#include "runtime/querypage.h"
#include "runtime/receipts/listreceipts.h"

#include "platform/ui/dialogs.h"
#include "platform/ui/stringgrid.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDateTime>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpression>
#include <QVBoxLayout>

namespace {

// The bill columns listed and reprinted: those of the counter's list but 贴补说明.
const QString kListColumns = QStringLiteral(
    "收费与否,用户编号,水表编号,用户姓名,所属总表,用水性质,本组序号,始抄月份,终抄月份,上期示数,"
    "本期示数,抄表水量,贴补水量,水费单价,抄表水费,容量水费,水资源费,最低水费,排污水费,上期欠费,"
    "滞纳金,本期金额,扣除预存,开票金额,预存余额,累积欠费,抄表人员,报修电话,收费人员,时间跨度,"
    "制据日期,抄表计划,票据编号,票据状态");
// The headings shown before the first query.
const QString kHeadingColumns = QStringLiteral(
    "用户编号,水表编号,用户姓名,所属总表,用水性质,本组序号,始抄月份,终抄月份,上期示数,本期示数,"
    "抄表水量,贴补水量,水费单价,抄表水费,容量水费,水资源费,最小需量,排污水费,上期欠费,滞纳金,"
    "本期金额,扣除预存,开票金额,预存余额,累积欠费,抄表人员,报修电话,收费人员,时间跨度,抄表计划,"
    "制据日期,票据编号,票据状态");
const QString kStamp = QStringLiteral("补出发票，补打时间:");

// A bound of the range: empty is 0; anything but a whole number is refused here, since
// the server would read "27x" as 27.
std::optional<qint64> rangeBound(const QString &text)
{
    static const QRegularExpression whole(QStringLiteral("^[+-]?[0-9]{1,9}$"));
    const QString bound = text.trimmed();
    if (bound.isEmpty())
        return 0;
    if (!whole.match(bound).hasMatch())
        return std::nullopt;
    return bound.toLongLong();
}

} // namespace

TCphfFrm::TCphfFrm()
{
    setObjectName(QStringLiteral("CphfFrm"));
    createScreen();
    connectHandlers();
}

void TCphfFrm::createScreen()
{
    auto *top = new QHBoxLayout;
    top->addWidget(new QLabel(QStringLiteral("抄表计划："), this));
    top->addWidget(CmbBox_A = querypage::newPickList(this, "CmbBox_A"));
    CmbBox_A->setMinimumWidth(160);
    top->addWidget(new QLabel(QStringLiteral("所属总表："), this));
    top->addWidget(CmbBox_B = querypage::newPickList(this, "CmbBox_B"));
    CmbBox_B->setMinimumWidth(120);
    top->addWidget(new QLabel(QStringLiteral("本组序号："), this));
    top->addWidget(Edit_A = newEdit(this, "Edit_A"));
    top->addWidget(Bt_A = named(new QPushButton(QStringLiteral("查询"), this), "Bt_A"));
    top->addStretch();
    auto *hint = new QLabel(QStringLiteral(
                                "说明：(1)选择抄表计划，(2)选择需要恢复出票的总表(3)在本组序号中输入本组"
                                "序号如：23/27是恢复23号到27号的用户票据恢复，若本组序号空，则所有用户"
                                "都恢复重新出票"),
                            this);
    hint->setWordWrap(true);

    const querypage::GridBox list = querypage::addGridBox(this, QString(), "SGrid_A");
    SGrid_A = list.grid;

    auto *bottom = new QHBoxLayout;
    bottom->addWidget(RadBox_A = named(new QCheckBox(QStringLiteral("打印票据背景"), this),
                                       "RadBox_A"));
    bottom->addStretch();
    bottom->addWidget(Bt_B = named(new QPushButton(QStringLiteral("补打发票"), this), "Bt_B"));
    bottom->addWidget(Bt_C = named(new QPushButton(QStringLiteral("关闭"), this), "Bt_C"));

    auto *layout = new QVBoxLayout(this);
    layout->addLayout(top);
    layout->addWidget(hint);
    layout->addWidget(list.box, 1);
    layout->addLayout(bottom);
}

void TCphfFrm::connectHandlers()
{
    bind(CmbBox_A, &QComboBox::activated, &TCphfFrm::CmbBox_AChange);
    bind(Bt_A, &QPushButton::clicked, &TCphfFrm::Bt_AClick);
    bind(Bt_B, &QPushButton::clicked, &TCphfFrm::Bt_BClick);
    bind(Bt_C, &QPushButton::clicked, &TCphfFrm::Bt_CClick);
}

void TCphfFrm::openModule()
{
    LogAndOpen(OperatorName, *pQuery,
               QStringLiteral("select 计划名称 from J_抄表计划 order by 计划名称"));
    fillComboFromDataSet(*pQuery, CmbBox_A, QStringLiteral("计划名称"));
    CmbBox_A->setCurrentIndex(-1);
    LogAndOpen(OperatorName, *pQuery,
               QStringLiteral("select ") + kHeadingColumns
                   + QStringLiteral(" from K_欠费用户 where 用户编号 is null"));
    FillGridFromDataSet(*pQuery, SGrid_A);
}

void TCphfFrm::CmbBox_AChange()
{
    const QString name = CmbBox_A->currentText().trimmed();
    if (name.isEmpty())
        return;
    const billing::Runner run{OperatorName};
    const std::optional<billing::Plan> plan = billing::findPlan(run, *pQuery, name);
    if (!plan || !plan->hasTables()) {
        showTip(querypage::missingPlanMessage(name));
        return;
    }
    // A group without a first-level master meter has no summary row but has bills.
    run.open(*pQuery, QStringLiteral("select 总表名称 from ") + plan->summaryTable()
                          + QStringLiteral(" union select 所属总表 from ") + plan->billTable()
                          + QStringLiteral(" where 所属总表 is not null order by 总表名称"));
    fillComboFromDataSet(*pQuery, CmbBox_B, QStringLiteral("总表名称"));
    CmbBox_B->setCurrentIndex(-1);
    Edit_A->clear();
}

std::optional<std::pair<qint64, qint64>> TCphfFrm::checkedRange()
{
    const QString range = trimmedText(Edit_A);
    const qsizetype slash = range.indexOf(u'/');
    const std::optional<qint64> lower = rangeBound(slash < 0 ? QString() : range.left(slash));
    const std::optional<qint64> upper = rangeBound(slash < 0 ? range : range.mid(slash + 1));
    if (!lower || !upper) {
        showTip(QStringLiteral("本组序号【%1】不是整数范围，请按23/27的格式输入！").arg(range));
        Edit_A->setFocus();
        return std::nullopt;
    }
    return std::make_pair(*lower, *upper);
}

void TCphfFrm::Bt_AClick()
{
    const QString name = CmbBox_A->currentText().trimmed();
    if (name.isEmpty()) {
        showTip(QStringLiteral("请选你要补打发票的计划"));
        return;
    }
    const QString group = CmbBox_B->currentText().trimmed();
    if (group.isEmpty()) {
        showTip(QStringLiteral("请选你要补打发票的总表名称"));
        return;
    }
    QString condition = QStringLiteral("所属总表=") + quoted(group);
    if (!trimmedText(Edit_A).isEmpty()) {
        const auto range = checkedRange();
        if (!range)
            return;
        condition += QStringLiteral(" and 票据状态='已打印' and 本组序号 between %1 and %2")
                         .arg(range->first)
                         .arg(range->second);
    }
    const billing::Runner run{OperatorName};
    const std::optional<billing::Plan> plan = billing::findPlan(run, *pQuery, name);
    if (!plan || !plan->hasTables()) {
        showTip(querypage::missingPlanMessage(name));
        return;
    }
    run.open(*pQuery, QStringLiteral("select ") + kListColumns + QStringLiteral(" from ")
                          + plan->billTable() + QStringLiteral(" where ") + condition
                          + QStringLiteral(" order by 本组序号"));
    FillGridFromDataSet(*pQuery, SGrid_A);
}

void TCphfFrm::Bt_BClick()
{
    if (ShowMessageBox(QStringLiteral("只有已经出票的用户才可以补打发票，你确实需要补打发票？"),
                       QStringLiteral("提示"), ui::MbYesNo)
        == ui::IdYes) {
        RvSystemPrint();
    }
}

void TCphfFrm::RvSystemPrint()
{
    QList<int> rows;
    for (int row = 1; row < SGrid_A->rowCount(); ++row) {
        for (int col = 1; col < SGrid_A->colCount(); ++col) {
            if (!SGrid_A->cell(col, row).trimmed().isEmpty()) {
                rows << row;
                break;
            }
        }
    }
    // A receipt without a bill would only spoil a pre-printed form.
    if (rows.isEmpty()) {
        showTip(QStringLiteral("列表中没有需要补打的票据，请先查询！"));
        return;
    }
    const QDateTime now = workstation::now();
    const receipts::ListedReceipts listed = receipts::listedReceipts(
        receipts::Reprint, SGrid_A, rows, OperatorName, shortDate(now.date()),
        kStamp + shortDate(now.date()) + u' ' + now.toString(QStringLiteral("hh:mm:ss")));
    if (!listed.refusedMeters.isEmpty())
        showTip(receipts::refusedAmountsMessage(listed.refusedMeters));
    if (listed.receipts.isEmpty())
        return;
    const QList<receipts::ReceiptPage> pages = receipts::composePages(
        receipts::readLayout(), listed.receipts, RadBox_A->isChecked());
    const receipts::PrintOutcome outcome =
        receipts::printReceipts(QStringLiteral("补打发票"), ui::PrintMode::Preview, pages);
    if (!outcome.problem.isEmpty())
        showTip(outcome.problem);
}

void TCphfFrm::Bt_CClick()
{
    close();
}

WATER_MODULE(TCphfFrm, "补打发票")
