#pragma once

#include "runtime/moduleform.h"

class QComboBox;
class QLineEdit;
class QPushButton;

namespace ui {
class StringGrid;
}

// 过户更名: a customer account gets a new holder, contact person and telephone in one
// step; each change leaves a row in the history of holders F_过户更名.
class TOwnertransferFrm : public ModuleForm
{
    Q_OBJECT

public:
    TOwnertransferFrm();

    QWidget *Pan_A;
    QComboBox *CmbBox_A;
    QLineEdit *Edit_A;
    QPushButton *Bt_A;
    QWidget *Pan_B;
    ui::StringGrid *SGrid_A;
    QWidget *Pan_C;
    QLineEdit *Edit_B;
    QLineEdit *Edit_C;
    QLineEdit *Edit_D;
    QLineEdit *Edit_E;
    QLineEdit *Edit_F;
    QLineEdit *Edit_G;
    QLineEdit *Edit_H;
    QPushButton *Bt_B;
    QPushButton *Bt_C;

    void Bt_AClick();
    void SGrid_AClick();
    void Bt_BClick();
    void Bt_CClick();

private:
    void createSearchPanel();
    void createListPanel();
    void createChangePanel();
    void connectHandlers();
};
