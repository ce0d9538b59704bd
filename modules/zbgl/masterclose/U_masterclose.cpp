#include "modules/zbgl/masterclose/U_masterclose.h"

#include "runtime/U_subsoft.h"
#include "runtime/formhelpers.h"
#include "runtime/guardedbatch.h"
#include "runtime/meterstock.h"
#include "runtime/moduleentry.h"

#include "platform/ui/stringgrid.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

const QString kRegisterColumns
    = QStringLiteral("select 总表名称,总表别名,水表编号,管理人员,总表位置,总表性质 from "
                     "D_总表信息 ");

} // namespace

TMastercloseFrm::TMastercloseFrm()
{
    setObjectName(QStringLiteral("MastercloseFrm"));
    createComponents();
    connectHandlers();
}

void TMastercloseFrm::createComponents()
{
    // The boxes show the master meter picked from the register; the closure acts
    // on that register row, so they take no typing.
    auto *top = new QWidget(this);
    auto *row = new QHBoxLayout(top);
    row->addWidget(new QLabel(QStringLiteral("总表名称："), top));
    row->addWidget(Edit_A = newEdit(top, "Edit_A", true));
    row->addWidget(new QLabel(QStringLiteral("总表别名："), top));
    row->addWidget(Edit_B = newEdit(top, "Edit_B", true));
    row->addWidget(Bt_BA = named(new QPushButton(QStringLiteral("总表销户"), top), "Bt_BA"));
    row->addWidget(Bt_BB = named(new QPushButton(QStringLiteral("关闭"), top), "Bt_BB"));
    row->addStretch();
    SGrid_A = named(new ui::StringGrid(this), "SGrid_A");
    SGrid_A->setSelectionBehavior(QAbstractItemView::SelectRows);
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(top);
    layout->addWidget(SGrid_A, 1);
}

void TMastercloseFrm::connectHandlers()
{
    bind(SGrid_A, &ui::StringGrid::cellClicked, &TMastercloseFrm::SGrid_AClick);
    bind(Bt_BA, &QPushButton::clicked, &TMastercloseFrm::Bt_BAClick);
    bind(Bt_BB, &QPushButton::clicked, &TMastercloseFrm::Bt_BBClick);
}

void TMastercloseFrm::openModule()
{
    LogAndOpen(OperatorName, *pQuery, kRegisterColumns + QStringLiteral("order by 总表名称"));
    FillGridFromDataSet(*pQuery, SGrid_A);
}

void TMastercloseFrm::SGrid_AClick()
{
    const int row = pickedRow(SGrid_A);
    if (row < 0)
        return;
    Edit_A->setText(SGrid_A->cell(1, row));
    Edit_B->setText(SGrid_A->cell(2, row));
    setHint(Edit_B, SGrid_A->cell(3, row)); // the meter the register showed
}

void TMastercloseFrm::Bt_BAClick()
{
    const QString alias = trimmedText(Edit_B);
    if (alias.isEmpty())
        return;
    if (guard::runGuarded(OperatorName, *pQuery, closureStatement(alias, hint(Edit_B).trimmed()),
                          true)) {
        FillGridFromDataSet(*pQuery, SGrid_A);
        showTip(QStringLiteral("总表销户成功！"));
    }
    clearEdits({Edit_A, Edit_B});
    setHint(Edit_B, QString());
}

// One batch: the register row is still there with the meter listed, its group
// is read from it and no reading account names that group (the accounts are
// locked, so no installation joins the group meanwhile); then the meter goes to
// calibration where its state allows it and the master meter leaves the register
// with its orders.
QString TMastercloseFrm::closureStatement(const QString &alias, const QString &meter) const
{
    const QString register_ = QStringLiteral("D_总表信息 where 总表别名 = ") + quoted(alias);
    QString statement
        = guard::lockInto(QStringLiteral("@wh_master"), QStringLiteral("count(*)"),
                          register_ + QStringLiteral(" and coalesce(水表编号, '') = ")
                              + quoted(meter))
          + guard::refuseUnless(QStringLiteral("@wh_master > 0"),
                                QStringLiteral("该总表信息已经改变（可能已被其他工作站销户），"
                                               "请重新打开本页面！"))
          + guard::lockInto(QStringLiteral("@wh_group"), QStringLiteral("max(总表名称)"), register_)
          + guard::lockInto(QStringLiteral("@wh_customers"), QStringLiteral("count(*)"),
                            QStringLiteral("G_抄表信息 where 所属总表 = @wh_group"))
          + guard::refuseUnless(QStringLiteral("@wh_customers = 0"),
                                QStringLiteral("总表下还有用户，该总表不可销户！"));
    // The register row goes whatever its meter's record says: a meter missing from the
    // books or in another state must not keep a master meter on them for good.
    if (!meter.isEmpty())
        statement += meterstock::sendToCalibration(meter);
    return statement + QStringLiteral("delete from M_总表申请 where 总表别名 = ") + quoted(alias)
           + QStringLiteral(";\ndelete from ") + register_ + QStringLiteral(";\n")
           + kRegisterColumns + QStringLiteral("where 总表别名 = ") + quoted(alias)
           + QStringLiteral(" order by 总表名称");
}

void TMastercloseFrm::Bt_BBClick()
{
    close();
}

WATER_MODULE(TMastercloseFrm, "总表销户")
