#pragma once

#include "runtime/moduleform.h"

class QComboBox;
class QPushButton;
class QTabWidget;

namespace ui {
class StringGrid;
}

// 水费结算: bills every meter of a plan's groups locked for billing that has no bill
// yet, puts the bills up for collection and shows per group what was settled.
class TBillsettleFrm : public ModuleForm
{
    Q_OBJECT

public:
    TBillsettleFrm();
    void openModule() override;

    QTabWidget *PageControl;
    QWidget *Sheet_A;
    QComboBox *CmbBox_A;
    QPushButton *Bt_A;
    QPushButton *Bt_B;
    ui::StringGrid *SGrid_A;

    void Bt_AClick();
    void Bt_BClick();

private:
    void createPage();
    void fillPlans();
};
