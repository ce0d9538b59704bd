#pragma once

#include "runtime/moduleform.h"

class QComboBox;
class QLineEdit;
class QPushButton;
class QTabWidget;

namespace ui {
class StringGrid;
}

// 预存查询: the prepaid balances with their customers, the prepayment journal of a
// picked customer, and the customers whose balance falls short of a share of what a
// reading plan invoiced them.
class TDepositviewFrm : public ModuleForm
{
    Q_OBJECT

public:
    TDepositviewFrm();
    void openModule() override;

    QTabWidget *PageControl;
    QWidget *Sht1;
    QComboBox *CmbBox_AA;
    QLineEdit *Edit_AA;
    QPushButton *Bt_AA;
    QPushButton *Bt_AB;
    QPushButton *Bt_C;
    ui::StringGrid *SGrid_A;
    ui::StringGrid *SGrid_B;
    QWidget *Sht2;
    QComboBox *Cb_Readplan;
    QLineEdit *Et_Bfb;
    QPushButton *Bt_Fx;
    QPushButton *bsSkinButton2;
    QPushButton *bsSkinButton3;
    ui::StringGrid *SGrid_C;

    void Bt_AAClick();
    void SGrid_AClick();
    void Bt_FxClick();
    void Bt_CClick();
    void bsSkinButton3Click();
    void Bt_ABClick();

private:
    void createBalancePage();
    void createShortfallPage();
};
