#pragma once

#include "runtime/moduleform.h"

class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;

namespace ui {
class StringGrid;
}

// 缴费明细: a customer found by number or name; a picked customer's bill rows of every
// reading plan, paid or not, gathered in N_缴费查询 and listed with the prepaid balance.
class TPaymentviewFrm : public ModuleForm
{
    Q_OBJECT

public:
    TPaymentviewFrm();

    QComboBox *CmbBox_AA;
    QLineEdit *Edit_AA;
    QPushButton *Bt_AA;
    QPushButton *Bt_AB;
    ui::StringGrid *SGrid_A;
    ui::StringGrid *SGrid_B;
    QPushButton *Bt_C;
    QLabel *L_YC;

    void Bt_AAClick();
    void SGrid_AClick();
    void Bt_CClick();
    void Bt_ABClick();
};
