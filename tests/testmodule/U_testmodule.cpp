/*
 * Builds a small form with one grid and two buttons. Opening the module and pressing the query
 * button take the same two steps on the one shared query: run a logged statement, then fill the
 * grid from its result.
 */
#include "tests/testmodule/U_testmodule.h"

#include "runtime/moduleentry.h"
#include "runtime/U_subsoft.h"

#include "platform/ui/stringgrid.h"

#include <QPushButton>
#include <QVBoxLayout>

TTestmoduleFrm::TTestmoduleFrm()
{
    SGrid_A = new ui::StringGrid(this);
    SGrid_A->setObjectName(QStringLiteral("SGrid_A"));
    Bt_AA = new QPushButton(QStringLiteral("查询"), this);
    Bt_AA->setObjectName(QStringLiteral("Bt_AA"));
    Bt_Close = new QPushButton(QStringLiteral("关闭"), this);
    Bt_Close->setObjectName(QStringLiteral("Bt_Close"));
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(SGrid_A);
    layout->addWidget(Bt_AA);
    layout->addWidget(Bt_Close);
    bind(Bt_AA, &QPushButton::clicked, &TTestmoduleFrm::Bt_AAClick);
    bind(Bt_Close, &QPushButton::clicked, [this] { close(); });
}

void TTestmoduleFrm::openModule()
{
    // The condition 1=0 holds for no row, so the result has the column 用户名 but no records until
    // the query button is pressed.
    LogAndOpen(OperatorName, *pQuery, QStringLiteral("select 用户名 from C_操作日志 where 1=0"));
    FillGridFromDataSet(*pQuery, SGrid_A);
}

void TTestmoduleFrm::Bt_AAClick()
{
    LogAndOpen(OperatorName, *pQuery, QStringLiteral("select 用户名, 备注 from C_操作日志 order by ID"));
    FillGridFromDataSet(*pQuery, SGrid_A);
}

WATER_MODULE(TTestmoduleFrm, "测试模块")
