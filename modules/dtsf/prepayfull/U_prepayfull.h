#pragma once

#include "runtime/moduleform.h"

#include <optional>

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;

namespace ui {
class StringGrid;
}

// 预存全收出票: receipts of a plan's bills paid in full from prepayment, printed in one
// batch. Nothing is written: the same bills can be printed again.
class TPrepayfullFrm : public ModuleForm
{
    Q_OBJECT

public:
    TPrepayfullFrm();
    void openModule() override;

    QComboBox *CmbBox_C;
    QComboBox *CmbBox_B;
    QLineEdit *Edit_A;
    QPushButton *Bt_C;
    ui::StringGrid *SGrid_A;
    QLabel *ticketCount;  // after 出票数：
    QLabel *firstNumber;  // after 首张票据编号：
    QCheckBox *RadBox_A;
    QPushButton *bsSkinButton1;
    QPushButton *Bt_B;
    QPushButton *Bt_A;

    void CmbBox_BChange();
    void Bt_CClick();
    void SGrid_AClick();
    void bsSkinButton1Click();
    void Bt_BClick();
    void RvSystemPrint();
    void Bt_AClick();

private:
    void createScreen();
    void connectHandlers();
    // The filter of the query from the condition and the value, or nullopt after
    // telling the operator why there is none.
    std::optional<QString> filter();

    int m_listed = 0; // bills the last query listed
};
