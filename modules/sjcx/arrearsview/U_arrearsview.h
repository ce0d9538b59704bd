#pragma once

#include "runtime/moduleform.h"

class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QTabWidget;

namespace ui {
class StringGrid;
}

// 欠费查询: the open bills of K_欠费用户, per customer on the first page, per plan
// and master-meter group with the count and totals on the second; both exported.
class TArrearsviewFrm : public ModuleForm
{
    Q_OBJECT

public:
    TArrearsviewFrm();
    void openModule() override;

    QTabWidget *PageControl;
    QWidget *Sheet_A;
    QComboBox *CmbBox_AA;
    QLineEdit *Edit_AA;
    QPushButton *Bt_AA;
    QPushButton *Bt_AC;
    QPushButton *Bt_AB;
    ui::StringGrid *SGrid_A;
    QWidget *Sheet_B;
    QComboBox *CmbBox_BA;
    QComboBox *CmbBox_BB;
    QPushButton *Bt_BA;
    QPushButton *bsSkinButton1;
    QPushButton *Bt_BB;
    ui::StringGrid *SGrid_B;
    QLabel *Lab_BA;
    QLabel *Lab_BB;
    QLabel *Lab_BC;

    void Bt_AAClick();
    void Bt_BAClick();
    void Bt_ACClick();
    void bsSkinButton1Click();
    void Bt_ABClick();

private:
    void createCustomerPage();
    void createPlanPage();
};
