#pragma once

#include "runtime/billing/plantables.h"
#include "runtime/moduleform.h"

#include <optional>

class QComboBox;
class QLineEdit;
class QPushButton;
class QRadioButton;

namespace ui {
class StringGrid;
}

// 修改底数: corrects the previous or current reading of one meter of an open plan and
// bills the meter again by the system's bill formula.
class TBaseeditFrm : public ModuleForm
{
    Q_OBJECT

public:
    TBaseeditFrm();
    void openModule() override;

    QComboBox *CmbBox_B;
    QLineEdit *Edit_A;
    QComboBox *CmbBox_C;
    QPushButton *Bt_C;
    ui::StringGrid *SGrid_A;
    QLineEdit *Edit_B;
    QLineEdit *Edit_C;
    QLineEdit *Edit_D;
    QLineEdit *Edit_E;
    QLineEdit *Edit_F;
    QRadioButton *RadBox_A;
    QRadioButton *RadBox_B;
    QPushButton *Bt_B;
    QPushButton *Bt_A;

    void CmbBox_BChange();
    void Bt_CClick();
    void SGrid_AClick();
    void Bt_BClick();
    void Bt_AClick();

private:
    void createScreen();
    void clearEntry();
    // The collected receipts of the meter in the plan: true when there are none, or
    // the operator agrees to bill again knowing a refund is due.
    bool confirmCollected(const billing::Plan &plan, const QString &meter,
                          const QStringList &journals);

    // The plan the list was queried from: a correction always goes there.
    std::optional<billing::Plan> m_plan;
};
