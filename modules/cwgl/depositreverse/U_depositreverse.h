#pragma once

#include "runtime/moduleform.h"

#include <QString>

class QLineEdit;
class QPushButton;

namespace ui {
class StringGrid;
}

// 预收冲正: a prepayment found by customer number or date and reversed: its row of
// E_预存流水 removed, the balance of its meter lowered by its amount, and its receipt
// row voided.
class TDepositreverseFrm : public ModuleForm
{
    Q_OBJECT

public:
    TDepositreverseFrm();

    QLineEdit *Et_Yhbh;
    QPushButton *Bt_CxA;
    QLineEdit *DtEt_A;
    QPushButton *Bt_CxB;
    ui::StringGrid *SGrid_A;
    QLineEdit *Et_Bh;
    QLineEdit *Et_Xm;
    QLineEdit *Et_Je;
    QLineEdit *Et_Bs;
    QPushButton *Bt_Cz;
    QPushButton *Bt_C;

    void Bt_CxAClick();
    void Bt_CxBClick();
    void SGrid_AClick();
    void Bt_CzClick();
    void Bt_CClick();

private:
    void createSearchPanel();
    void createList();
    void createPickedPanel();
    void connectHandlers();
    void list(const QString &condition);
};
