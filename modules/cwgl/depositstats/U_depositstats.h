#pragma once

#include "runtime/moduleform.h"

class QPushButton;
class QTabWidget;

namespace ui {
class StringGrid;
}

// 预存余额统计: the prepaid balances summed per master-meter group with a grand total,
// and the balances of a picked group with the group's total. Changes no data.
class TDepositstatsFrm : public ModuleForm
{
    Q_OBJECT

public:
    TDepositstatsFrm();

    QTabWidget *PageControl;
    QWidget *Sht_A;
    ui::StringGrid *SGrid_A;
    ui::StringGrid *SGrid_B;
    QPushButton *Bt_A;
    QPushButton *Bt_B;
    QPushButton *bsSkinButton1;
    QPushButton *Bt_C;

    void Bt_AClick();
    void SGrid_AClick();
    void Bt_BClick();
    void bsSkinButton1Click();
    void Bt_CClick();

private:
    void createPage();
    void connectHandlers();
};
