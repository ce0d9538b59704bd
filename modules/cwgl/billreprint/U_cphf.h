#pragma once

#include "runtime/moduleform.h"

#include <optional>
#include <utility>

class QCheckBox;
class QComboBox;
class QLineEdit;
class QPushButton;

namespace ui {
class StringGrid;
}

// 补打发票: the receipts of one master-meter group of a reading plan printed again,
// each page stamped with the time of the reprint. Nothing is written.
class TCphfFrm : public ModuleForm
{
    Q_OBJECT

public:
    TCphfFrm();
    void openModule() override;

    QComboBox *CmbBox_A;
    QComboBox *CmbBox_B;
    QLineEdit *Edit_A;
    QPushButton *Bt_A;
    ui::StringGrid *SGrid_A;
    QPushButton *Bt_B;
    QPushButton *Bt_C;
    QCheckBox *RadBox_A;

    void CmbBox_AChange();
    void Bt_AClick();
    void Bt_BClick();
    void RvSystemPrint();
    void Bt_CClick();

private:
    void createScreen();
    void connectHandlers();
    // The range of 本组序号 typed in Edit_A as whole numbers (an empty bound is 0);
    // nullopt after telling the operator when a bound is not one.
    std::optional<std::pair<qint64, qint64>> checkedRange();
};
