#pragma once

#include "runtime/moduleform.h"

class QLineEdit;
class QPushButton;
class QTabWidget;

namespace ui {
class StringGrid;
}

// 用水性质: the water-use categories and their three unit prices, yuan per ton.
class TUsetypeFrm : public ModuleForm
{
    Q_OBJECT

public:
    TUsetypeFrm();
    void openModule() override;

    QTabWidget *PageControl;
    QWidget *Sheet_A;
    QLineEdit *Edit_AA;
    QLineEdit *Edit_AB;
    QLineEdit *Edit_AC;
    QLineEdit *Edit_AD;
    QPushButton *Bt_AB;
    QPushButton *Bt_AA;
    ui::StringGrid *SGrid_A;
    QWidget *Sheet_B;
    QLineEdit *Edit_BA;
    QLineEdit *Edit_BB;
    QLineEdit *Edit_BC;
    QLineEdit *Edit_BD;
    QPushButton *Bt_BB;
    QPushButton *Bt_BA;
    ui::StringGrid *SGrid_B;
    QWidget *Sheet_C;
    QLineEdit *Edit_CA;
    QLineEdit *Edit_CB;
    QLineEdit *Edit_CC;
    QLineEdit *Edit_CD;
    QPushButton *Bt_CA;
    QPushButton *Bt_CB;
    ui::StringGrid *SGrid_C;

    void Sheet_AShow();
    void Bt_ABClick();
    void Sheet_BShow();
    void SGrid_BClick();
    void Bt_BBClick();
    void Sheet_CShow();
    void SGrid_CClick();
    void Bt_CAClick();
    void Bt_AAClick();

private:
    void createAddPage();
    void createModifyPage();
    void createDeletePage();
    void connectHandlers();
    // Runs statement (a batch ending with the list select) and shows its rows in grid.
    void refill(const QString &statement, ui::StringGrid *grid);
};
