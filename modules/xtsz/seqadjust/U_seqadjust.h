#pragma once

#include "runtime/moduleform.h"

class QComboBox;
class QFrame;
class QLineEdit;
class QPushButton;

namespace ui {
class StringGrid;
}

// The reading order of one master-meter group: the group's customers are listed by
// their sequence number, rearranged on screen and saved as the positions 1 to N.
class TSeqadjustFrm : public ModuleForm
{
    Q_OBJECT

public:
    TSeqadjustFrm();
    void openModule() override;

    QFrame *Pan_A;
    QComboBox *CmbBox_A;
    QPushButton *Bt_A;
    QPushButton *Bt_B;
    ui::StringGrid *SGrid_A;
    QFrame *Pan_B;
    QLineEdit *Edit_A;
    QLineEdit *Edit_B;
    QPushButton *Bt_D;
    QPushButton *Bt_C;

    void FormShow();
    void Bt_AClick();
    void Bt_BClick();
    void SGrid_ARowMoved(int fromIndex, int toIndex);
    void SGrid_AClick();
    void Bt_DClick();

private:
    void createComponents();
    void layOutComponents();
    void connectHandlers();
    QString groupStatement(const QString &group) const;
    void numberRows(int from, int to);
    int dataRowCount() const;
    int positionOf(const QString &text) const;
};
