#pragma once

#include "runtime/moduleform.h"

class QComboBox;
class QLineEdit;
class QPushButton;
class QTabWidget;

namespace ui {
class StringGrid;
}

// 容量水费: the monthly capacity charge of each pair of water-use category and
// meter model.
class TCapacityfeeFrm : public ModuleForm
{
    Q_OBJECT

public:
    TCapacityfeeFrm();
    void openModule() override;

    QTabWidget *PageControl;
    QWidget *Sheet_A;
    QComboBox *CmbBox_AA;
    QComboBox *CmbBox_AB;
    QLineEdit *Edit_AA;
    QPushButton *Bt_AB;
    QPushButton *Bt_AA;
    ui::StringGrid *SGrid_A;
    QWidget *Sheet_B;
    QComboBox *CmbBox_BA;
    QComboBox *CmbBox_BB;
    QLineEdit *Edit_BA;
    QPushButton *Bt_BB;
    QPushButton *Bt_BA;
    ui::StringGrid *SGrid_B;
    QWidget *Sheet_C;
    QLineEdit *Edit_CA;
    QLineEdit *Edit_CB;
    QLineEdit *Edit_CC;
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
    void fillChoices();
    // Runs statement (a batch ending with the list select) and shows its rows in grid.
    void refill(const QString &statement, ui::StringGrid *grid);
};
