#pragma once

#include "runtime/moduleform.h"

class QComboBox;
class QLineEdit;
class QPushButton;
class QTabWidget;

// 设置滞纳金: switches the late fee of a plan's open bills on or off, for the whole
// plan or for one customer, and recomputes the bills.
class TLatefeesetFrm : public ModuleForm
{
    Q_OBJECT

public:
    TLatefeesetFrm();
    void openModule() override;

    QTabWidget *PageControl;
    QWidget *Sheet_A;
    QComboBox *CmbBox_AA;
    QLineEdit *DtEdit_AA;
    QPushButton *Bt_AA;
    QComboBox *CmbBox_AB;
    QLineEdit *DtEdit_AB;
    QLineEdit *Edit_AB;
    QPushButton *Bt_AB;
    QWidget *Sheet_B;
    QComboBox *CmbBox_BA;
    QPushButton *Bt_BA;
    QComboBox *CmbBox_BB;
    QLineEdit *Edit_BB;
    QPushButton *Bt_BB;

    void Bt_AAClick();
    void Bt_ABClick();
    void Bt_BAClick();
    void Bt_BBClick();

private:
    void createSwitchOnPage();
    void createSwitchOffPage();
    // The switch-on batch for the open bills of plan (and of customer when given).
    void switchOn(const QString &plan, const QString &customer, const QDate &start);
    void switchOff(const QString &plan, const QString &customer);
};
