#pragma once

#include "runtime/moduleform.h"

#include <QDate>

#include <optional>
#include <utility>

class QLineEdit;
class QPushButton;

namespace ui {
class StringGrid;
}

// 收费统计: what was received between two dates of one year, summed by kind, cashier
// and charge item with a grand total; a picked line lists its receipt rows. Reads the
// receipt journal only.
class TChargestatsFrm : public ModuleForm
{
    Q_OBJECT

public:
    TChargestatsFrm();

    QLineEdit *DtEdit1;
    QLineEdit *DtEdit2;
    QPushButton *Bt_A;
    QPushButton *Bt_B;
    QPushButton *bsSkinButton1;
    QPushButton *Bt_C;
    ui::StringGrid *SGrid_A;
    ui::StringGrid *SGrid_B;

    void Bt_AClick();
    void SGrid_AClick();
    void Bt_BClick();
    void bsSkinButton1Click();
    void Bt_CClick();

private:
    void createTopPanel();
    void createLists();
    void connectHandlers();
    // The two dates as typed, when both are dates of one year; otherwise the tip.
    std::optional<std::pair<QDate, QDate>> checkedRange();
};
