#pragma once

#include "runtime/moduleform.h"

#include <QDate>
#include <QString>

#include <optional>

class QLineEdit;
class QPushButton;
class QTabWidget;

namespace ui {
class StringGrid;
}

// 收费汇总: what the logged-in cashier took on one day, summed by kind, settlement and
// charge item for handing over the cash, and the single receipts, exported.
class THandoverFrm : public ModuleForm
{
    Q_OBJECT

public:
    THandoverFrm();

    QTabWidget *PageControl;
    QWidget *Sheet_A;
    QLineEdit *DtEdit_AA;
    QPushButton *Bt_AA;
    QPushButton *Bt_AB;
    ui::StringGrid *SGrid_A;
    QWidget *Sheet_B;
    QLineEdit *DtEdit_BA;
    QPushButton *Bt_BC;
    QPushButton *Bt_BB;
    QPushButton *Bt_BA;
    ui::StringGrid *SGrid_B;

    void Bt_AAClick();
    void Bt_BCClick();
    void Bt_BBClick();
    void Bt_BAClick();

private:
    void createSummaryPage();
    void createDetailPage();
    void connectHandlers();
    // " where 收费人=<operator> and 收款时间 =<day>" on the day's journal, with the journal
    // name in front; nullopt (and the tip) when the box holds no date.
    std::optional<QString> journalOfDay(QLineEdit *dateBox, const QString &what);
};
