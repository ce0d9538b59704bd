#pragma once

#include "runtime/moduleform.h"

class QComboBox;
class QLineEdit;
class QPushButton;
class QTabWidget;

namespace ui {
class StringGrid;
}

// 新表入库: deliveries of new meters enter stock with numbers made from a
// prefix and a running suffix; meter records are found, corrected and deleted.
class TMeterintakeFrm : public ModuleForm
{
    Q_OBJECT

public:
    TMeterintakeFrm();
    void openModule() override;

    QTabWidget *PageControl;

    QWidget *Sheet_A;
    QWidget *Pan_A;
    QLineEdit *Edit_AA;
    QComboBox *CmbBox_AA;
    QLineEdit *Edit_AB;
    QLineEdit *Edit_AC;
    QLineEdit *DtEdit_AA;
    QLineEdit *DtEdit_AB;
    QLineEdit *Edit_AD;
    QLineEdit *Edit_AE;
    QLineEdit *Edit_AF;
    QPushButton *Bt_AA;
    QPushButton *Bt_AB;
    ui::StringGrid *SGrid_B;

    QWidget *Sheet_B;
    QComboBox *CmbBox_BA;
    QLineEdit *Edit_BA;
    QPushButton *Bt_BA;
    ui::StringGrid *SGrid_A;
    QLineEdit *Edit_BB;
    QComboBox *CmbBox_BB;
    QLineEdit *Edit_BC;
    QLineEdit *Edit_BD;
    QLineEdit *DtEdit_BA;
    QLineEdit *DtEdit_BB;
    QLineEdit *Edit_BE;
    QPushButton *Bt_BB;
    QPushButton *Bt_BC;

    QWidget *Sheet_C;
    QComboBox *CmbBox_CA;
    QLineEdit *Edit_CA;
    QPushButton *Bt_CC;
    ui::StringGrid *SGrid_C;
    QLineEdit *Edit_CB;
    QComboBox *CmbBox_CB;
    QLineEdit *Edit_CC;
    QLineEdit *Edit_CD;
    QLineEdit *DtEdit_CA;
    QLineEdit *DtEdit_CB;
    QLineEdit *Edit_CE;
    QLineEdit *Edit_CF;
    QPushButton *Bt_CA;
    QPushButton *Bt_CB;

    void Bt_AAClick();
    void Sheet_BShow();
    void Bt_BAClick();
    void SGrid_AClick();
    void Bt_BBClick();
    void Sheet_CShow();
    void Bt_CCClick();
    void SGrid_CClick();
    void Bt_CAClick();
    void Bt_ABClick();

private:
    void createIntakePage();
    void createEditPage();
    void createDeletePage();
    void connectHandlers();

    void listStock();
    void refill(const QString &statement, ui::StringGrid *grid);
    // False when the search row was not filled in (and said so).
    bool search(QComboBox *column, QLineEdit *value, ui::StringGrid *grid);
    // Columns 1, 2, 3, 4, 6, 7 and 9 of the picked row into the panel's fields.
    void copyPickedMeter(ui::StringGrid *grid, QLineEdit *number, QComboBox *model,
                         std::initializer_list<QLineEdit *> others);
    void reportIntake(const QStringList &refused, int entered);
};
