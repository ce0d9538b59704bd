/*
 * Finds customers by number or name and lists a picked customer's bills across the reading plans
 * together with the prepaid balance. Bt_AAClick fills SGrid_A; SGrid_AClick takes the customer
 * number from its first column, copies the matching bill rows plan by plan into N_缴费查询, reads them
 * back into SGrid_B and then sets the balance label. Clearing, copying and reading back go out as
 * one batch, which needs the result table to exist on the connection behind pQuery. Bt_CClick
 * exports whatever SGrid_B holds at that moment.
 */
#include "modules/sjcx/paymentview/U_paymentview.h"

#include "runtime/U_subsoft.h"
#include "runtime/billing/plantables.h"
#include "runtime/formhelpers.h"
#include "runtime/moduleentry.h"
#include "runtime/querypage.h"
#include "runtime/scratchtables.h"

#include "platform/ui/stringgrid.h"

#include <QComboBox>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

using namespace querypage;

namespace {

const QStringList kSearchColumns = {QStringLiteral("用户编号"), QStringLiteral("户主姓名")};

// The bill columns copied from each plan into N_缴费查询 and listed from it.
const QString kPaymentColumns = QStringLiteral(
    "水表编号,用户编号,用户姓名,所属总表,用水性质,本组序号,上期示数,本期示数,抄表水量,贴补水量,"
    "水费单价,抄表水费,容量水费,水资源费,最小需量,最低水费,上期欠费,滞纳金,本期金额,扣除预存,"
    "开票金额,预存余额,累积欠费,抄表人员,报修电话,时间跨度,收费人员,制据日期,票据编号,票据状态,"
    "抄表计划");

const QString kBalanceCaption = QStringLiteral("当前预存账户余额为：");

} // namespace

TPaymentviewFrm::TPaymentviewFrm()
{
    setObjectName(QStringLiteral("PaymentviewFrm"));
    setWindowTitle(QStringLiteral("交费查询"));

    auto *left = new QWidget(this);
    // The extra blank entry lets the user go back to no column; Bt_AAClick then answers with a
    // tip.
    SearchRow search = addSearchRow(left, "Pan_AA", "CmbBox_AA", "Edit_AA",
                                    kSearchColumns + QStringList{QString()});
    CmbBox_AA = search.column;
    Edit_AA = search.value;
    Bt_AA = named(new QPushButton(QStringLiteral("查询"), search.panel), "Bt_AA");
    Bt_AB = named(new QPushButton(QStringLiteral("关闭"), search.panel), "Bt_AB");
    search.addButtons({Bt_AA, Bt_AB});
    GridBox customers = addGridBox(left, QStringLiteral("用户信息"), "SGrid_A");
    SGrid_A = customers.grid;
    auto *leftLayout = new QVBoxLayout(left);
    leftLayout->addWidget(search.panel);
    leftLayout->addWidget(customers.box, 1);

    GridBox bills = addGridBox(this, QStringLiteral("交费信息"), "SGrid_B");
    SGrid_B = bills.grid;
    auto *exportPanel = named(new QWidget(bills.box), "Pan_C");
    Bt_C = named(new QPushButton(QStringLiteral("导出到Excel"), exportPanel), "Bt_C");
    L_YC = named(new QLabel(kBalanceCaption + QStringLiteral("0元"), exportPanel), "L_YC");
    auto *exportRow = new QHBoxLayout(exportPanel);
    exportRow->addWidget(Bt_C);
    exportRow->addWidget(L_YC);
    exportRow->addStretch();
    // Puts the export row above the grid. The cast holds only while addGridBox gives its box a
    // QVBoxLayout.
    static_cast<QVBoxLayout *>(bills.box->layout())->insertWidget(0, exportPanel);

    auto *layout = new QHBoxLayout(this);
    layout->addWidget(left, 2);
    layout->addWidget(bills.box, 3);

    setHeadings(SGrid_A, {QStringLiteral("用户编号"), QStringLiteral("户主姓名"),
                          QStringLiteral("联系人"), QStringLiteral("水表编号"),
                          QStringLiteral("本组序号"), QStringLiteral("家庭住址")});
    setHeadings(SGrid_B,
                {QStringLiteral("水表编号"), QStringLiteral("用户编号"), QStringLiteral("用户姓名"),
                 QStringLiteral("所属总表"), QStringLiteral("本组序号"), QStringLiteral("上期示数"),
                 QStringLiteral("本期示数"), QStringLiteral("抄表水量"), QStringLiteral("贴补水量"),
                 QStringLiteral("水费单价"), QStringLiteral("抄表水费"), QStringLiteral("容量水费"),
                 QStringLiteral("水资源费"), QStringLiteral("最小需量"), QStringLiteral("最低水费"),
                 QStringLiteral("上期欠费"), QStringLiteral("滞纳金"), QStringLiteral("开票金额"),
                 QStringLiteral("累积欠费"), QStringLiteral("管理人员"), QStringLiteral("报修电话"),
                 QStringLiteral("时间跨度")});

    bind(Bt_AA, &QPushButton::clicked, &TPaymentviewFrm::Bt_AAClick);
    bind(SGrid_A, &ui::StringGrid::cellClicked, &TPaymentviewFrm::SGrid_AClick);
    bind(Bt_C, &QPushButton::clicked, &TPaymentviewFrm::Bt_CClick);
    bind(Bt_AB, &QPushButton::clicked, &TPaymentviewFrm::Bt_ABClick);
}

void TPaymentviewFrm::Bt_AAClick()
{
    const QString column = pickedColumn(CmbBox_AA, kSearchColumns);
    const QString value = trimmedText(Edit_AA);
    if (column.isEmpty()) {
        showTip(QStringLiteral("选择需要查询水表的条件！"));
        return;
    }
    if (value.isEmpty()) {
        showTip(QStringLiteral("输入你需要查询的条件！"));
        return;
    }
    // The join gives one row per meter: a customer with two meters is listed twice, one without a
    // row in G_抄表信息 not at all.
    OpenAndFillGrid(OperatorName, *pQuery,
                    QStringLiteral("select H_用户信息.用户编号,H_用户信息.户主姓名,H_用户信息.联系人,"
                                   "G_抄表信息.水表编号,H_用户信息.本组序号,H_用户信息.家庭住址 "
                                   "from H_用户信息,G_抄表信息 where H_用户信息.用户编号=G_抄表信息.用户编号 "
                                   "and H_用户信息.")
                        + column + QStringLiteral(" like ") + containsPattern(value)
                        + QStringLiteral(" order by H_用户信息.用户编号"),
                    SGrid_A);
}

void TPaymentviewFrm::SGrid_AClick()
{
    // Row 0 holds the headings, so a click there, or no current row, picks nobody.
    if (SGrid_A->currentRow() < 1)
        return;
    const QString customer = SGrid_A->cell(1, SGrid_A->currentRow());
    // Whatever fails below, the bills and balance of the customer picked before must
    // not stay under this pick.
    emptyRows(SGrid_B);
    // No number stands between caption and unit until the balance has been read; a customer
    // without a balance row ends with the same text.
    L_YC->setText(kBalanceCaption + QStringLiteral("元"));

    // The result table must exist on this connection before the batch below deletes from it and
    // fills it.
    RunSql(*pQuery, scratch::paymentResultTable(), false);
    // The plans as they are now: one created since the module opened is included, one
    // whose bill table is gone is passed over (nothing else of a plan is read).
    LogAndOpen(OperatorName, *pQuery,
               QStringLiteral("select 计划名称 from J_抄表计划 order by 抄表日期"));
    // The names are collected first because findPlan below runs on the same pQuery and would
    // replace the list being read.
    QStringList names;
    for (pQuery->first(); !pQuery->eof(); pQuery->next())
        names << pQuery->field(0).asString();
    const billing::Runner run{OperatorName, true};
    // The delete removes the rows of the pick before. If no plan qualifies, the batch is just this
    // delete and the final select, and the grid stays empty.
    QString batch = QStringLiteral("delete from N_缴费查询;\n");
    for (const QString &name : names) {
        if (name.trimmed().isEmpty())
            continue;
        const std::optional<billing::Plan> plan = billing::findPlan(run, *pQuery, name);
        if (!plan || !plan->hasBillTable())
            continue;
        // Naming the columns on both sides pairs them by this list, whatever the column order
        // inside a plan's bill table.
        batch += QStringLiteral("insert into N_缴费查询(") + kPaymentColumns
                 + QStringLiteral(") select ") + kPaymentColumns + QStringLiteral(" from ")
                 + plan->billTable() + QStringLiteral(" where 用户编号=") + quoted(customer)
                 + QStringLiteral(";\n");
    }
    // A bill without 制据日期 sorts first, as MariaDB puts null before dates in ascending order.
    batch += QStringLiteral("select ") + kPaymentColumns
             + QStringLiteral(" from N_缴费查询 order by 制据日期");
    showQuery(OperatorName, *pQuery, batch, SGrid_B);

    // Looked up by customer number alone, so each meter row of a customer leads to the same
    // balance.
    LogAndOpen(OperatorName, *pQuery,
               QStringLiteral("select * from E_预存水费 where 用户编号=") + quoted(customer));
    const QString balance =
        pQuery->isEmpty() ? QString() : pQuery->fieldByName(QStringLiteral("预存金额")).asString();
    L_YC->setText(kBalanceCaption + balance + QStringLiteral("元"));
}

void TPaymentviewFrm::Bt_CClick()
{
    exportGrid(SGrid_B, QStringLiteral("用户交费明细"), true);
}

void TPaymentviewFrm::Bt_ABClick()
{
    close();
}

// The name given here is what the host reports for the module; the window title is a separate
// text.
WATER_MODULE(TPaymentviewFrm, "缴费明细")
