#pragma once

#include "runtime/moduleform.h"

class QComboBox;
class QLineEdit;
class QPushButton;
class QTabWidget;

namespace ui {
class StringGrid;
}

// 水表查询: meters found by one of their columns, in every state; a picked meter
// shows the customer it is installed for, its reading account and this year's
// water-charge receipts that name it.
class TMeterviewFrm : public ModuleForm
{
    Q_OBJECT

public:
    TMeterviewFrm();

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

    void Bt_AAClick();
    void CmbBox_AAChange();
    void SGridClick();
    void Bt_ABClick();

private:
    void emptyDetails();
};
