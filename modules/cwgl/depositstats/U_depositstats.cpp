#include "modules/cwgl/depositstats/U_depositstats.h"

#include "runtime/U_subsoft.h"
#include "runtime/formhelpers.h"
#include "runtime/moduleentry.h"
#include "runtime/reportgrid.h"

#include "platform/ui/stringgrid.h"

#include <QGroupBox>
#include <QHBoxLayout>
#include <QPushButton>
#include <QTabWidget>
#include <QVBoxLayout>

namespace {

constexpr int kGroupTotalColumn = 2;
constexpr int kBalanceColumn = 3;

// A balance row meets the reading account of its own meter only: matched by customer
// alone, a customer with two meters would count each balance twice, once under the
// group of each meter. A balance is money held whether or not its meter still has a
// reading account or its customer a customer row: the joins keep every balance, and
// one whose meter has no reading account is shown on a line of its own, so the grand
// total is what the table holds.
const QString kBalancesJoined =
    QStringLiteral("E_预存水费 AS a LEFT JOIN G_抄表信息 AS b ON a.用户编号 = b.用户编号 "
                   "AND a.水表编号 = b.水表编号 LEFT JOIN H_用户信息 AS c ON a.用户编号 = c.用户编号 ");
// The line of the balances without a reading account; no group is named so.
const QString kNoAccountLine = QStringLiteral("(无抄表账户)");
const QString kNoAccount = QStringLiteral("b.水表编号 IS NULL");

} // namespace

TDepositstatsFrm::TDepositstatsFrm()
{
    setObjectName(QStringLiteral("DepositstatsFrm"));
    PageControl = named(new QTabWidget(this), "PageControl");
    (new QVBoxLayout(this))->addWidget(PageControl);
    createPage();
    connectHandlers();
}

void TDepositstatsFrm::createPage()
{
    Sht_A = named(new QWidget(PageControl), "Sht_A");
    auto *lists = new QHBoxLayout;
    SGrid_A = addListBox(Sht_A, lists, QStringLiteral("总表统计表"), "SGrid_A");
    SGrid_B = addListBox(Sht_A, lists, QStringLiteral("余额统计明细"), "SGrid_B");
    layOutEmpty(SGrid_A, {QStringLiteral("所属总表"), QStringLiteral("预存总额")});
    layOutEmpty(SGrid_B, {QStringLiteral("用户编号"), QStringLiteral("户主姓名"),
                          QStringLiteral("预存金额"), QStringLiteral("本组序号")});

    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(Bt_A = named(new QPushButton(QStringLiteral("收费汇总"), Sht_A), "Bt_A"));
    buttons->addWidget(Bt_B = named(new QPushButton(QStringLiteral("导出统计表"), Sht_A), "Bt_B"));
    buttons->addWidget(bsSkinButton1 = named(new QPushButton(QStringLiteral("导出明细表"), Sht_A),
                                             "bsSkinButton1"));
    buttons->addWidget(Bt_C = named(new QPushButton(QStringLiteral("关闭"), Sht_A), "Bt_C"));

    auto *layout = new QVBoxLayout(Sht_A);
    layout->addLayout(lists, 1);
    layout->addLayout(buttons);
    PageControl->addTab(Sht_A, QStringLiteral("余额统计"));
}

void TDepositstatsFrm::connectHandlers()
{
    bind(Bt_A, &QPushButton::clicked, &TDepositstatsFrm::Bt_AClick);
    bind(SGrid_A, &ui::StringGrid::cellClicked, &TDepositstatsFrm::SGrid_AClick);
    bind(Bt_B, &QPushButton::clicked, &TDepositstatsFrm::Bt_BClick);
    bind(bsSkinButton1, &QPushButton::clicked, &TDepositstatsFrm::bsSkinButton1Click);
    bind(Bt_C, &QPushButton::clicked, &TDepositstatsFrm::Bt_CClick);
}

void TDepositstatsFrm::Bt_AClick()
{
    LogAndOpen(OperatorName, *pQuery,
               QStringLiteral("SELECT 所属总表,预存总额 FROM (SELECT 0 AS 末行,b.所属总表,"
                              "SUM(a.预存金额) AS 预存总额 FROM ")
                   + kBalancesJoined + QStringLiteral("WHERE NOT ") + kNoAccount
                   + QStringLiteral(" GROUP BY b.所属总表 UNION ALL SELECT 1,")
                   + quoted(kNoAccountLine) + QStringLiteral(",SUM(a.预存金额) FROM ")
                   + kBalancesJoined + QStringLiteral("WHERE ") + kNoAccount
                   + QStringLiteral(" HAVING COUNT(*) > 0) AS t ORDER BY 末行,所属总表"));
    FillGridFromDataSet(*pQuery, SGrid_A);
    const db::Decimal total = columnTotal(SGrid_A, kGroupTotalColumn);
    appendTotalRow(SGrid_A, {{1, QStringLiteral("合计")}, {kGroupTotalColumn, total.toString()}});
}

void TDepositstatsFrm::SGrid_AClick()
{
    const int row = pickedRow(SGrid_A);
    if (row < 0)
        return;
    const QString group = SGrid_A->cell(1, row);
    const QString condition =
        group == kNoAccountLine ? kNoAccount : QStringLiteral("b.所属总表 = ") + quoted(group);
    if (!OpenAndFillGrid(OperatorName, *pQuery,
                         QStringLiteral("SELECT a.用户编号, c.户主姓名, a.预存金额, c.本组序号, "
                                        "b.所属总表 FROM ")
                             + kBalancesJoined + QStringLiteral("WHERE (") + condition
                             + QStringLiteral(")  ORDER BY b.所属总表, c.本组序号, a.用户编号"),
                         SGrid_B))
        return;
    const db::Decimal total = columnTotal(SGrid_B, kBalanceColumn);
    appendTotalRow(SGrid_B, {{1, QStringLiteral("合计")}, {kBalanceColumn, total.toString()}});
}

void TDepositstatsFrm::Bt_BClick()
{
    exportGridThroughDialog(SGrid_A);
}

void TDepositstatsFrm::bsSkinButton1Click()
{
    exportGridThroughDialog(SGrid_B);
}

void TDepositstatsFrm::Bt_CClick()
{
    close();
}

WATER_MODULE(TDepositstatsFrm, "预存余额统计")
