#pragma once

#include "runtime/moduleform.h"

class QComboBox;
class QLineEdit;
class QPushButton;

namespace ui {
class StringGrid;
}

// 总表收益报表统计: per master-meter group of a plan the loss and the pay of the
// group's keeper against the plant's share, recomputed for a plan still open; and
// the one place where a group's manual loss adjustment (加减水损) is entered.
class TMasterrevenueFrm : public ModuleForm
{
    Q_OBJECT

public:
    TMasterrevenueFrm();
    void openModule() override;

    QComboBox *CmbBox_A;
    QPushButton *Bt_A;
    QPushButton *Bt_B;
    QPushButton *Bt_C;
    QPushButton *Bt_D;
    ui::StringGrid *SGrid_A;
    QWidget *Pan_C;
    QLineEdit *Edit_A;
    QLineEdit *Edit_B;
    QLineEdit *Edit_C;
    QPushButton *Bt_E;

    void Bt_AClick();
    void Bt_BClick();
    void Bt_CClick();
    void Bt_DClick();
    void SGrid_AClick();
    void Bt_EClick();

private:
    void createTopPanel();
    void createGrid();
    void createAdjustmentPanel();
    void connectHandlers();
};
