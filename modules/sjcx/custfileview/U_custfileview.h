#pragma once

#include "runtime/moduleform.h"

class QComboBox;
class QLineEdit;
class QPushButton;
class QTabWidget;

namespace ui {
class StringGrid;
}

// 客户查询: customers found by one of their columns, one row per reading account;
// a picked row shows the customer's file: meter, reading accounts, this year's
// receipts, sewage orders, faulty-meter orders and changes of holder.
class TCustfileviewFrm : public ModuleForm
{
    Q_OBJECT

public:
    TCustfileviewFrm();

    QWidget *Pan_AA;
    QComboBox *CmbBox_AA;
    QLineEdit *Edit_AA;
    QPushButton *Bt_AA;
    QPushButton *Bt_AB;
    ui::StringGrid *SGrid;
    QTabWidget *PageControl;
    ui::StringGrid *SGrid_A;
    ui::StringGrid *SGrid_B;
    ui::StringGrid *SGrid_C;
    ui::StringGrid *SGrid_D;
    ui::StringGrid *SGrid_E;
    ui::StringGrid *SGrid_F;

    void Bt_AAClick();
    void CmbBox_AAChange();
    void SGridClick();
    void Bt_ABClick();

private:
    void emptyDetails();
};
