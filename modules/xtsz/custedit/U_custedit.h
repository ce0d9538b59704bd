#pragma once

#include "runtime/moduleform.h"

#include <optional>

class QComboBox;
class QLineEdit;
class QPushButton;
class QTabWidget;

namespace ui {
class StringGrid;
}

// Changes the data of customers on the books: finds their meters, changes the holder
// data of a customer and the billing attributes of one meter, and sets category, base
// volume and charge mode for marked meters of one group at once.
class TCusteditFrm : public ModuleForm
{
    Q_OBJECT

public:
    TCusteditFrm();
    void openModule() override;

    QTabWidget *PageControl;

    QWidget *Sheet_A;
    ui::StringGrid *SGrid_A;
    QComboBox *CmbBox_AA;
    QLineEdit *Edit_AA;
    QPushButton *But_AA;
    QPushButton *But_AB;

    QWidget *Sheet_B;
    QWidget *Pan_B;
    QLineEdit *Edit_BA;
    QLineEdit *Edit_BB;
    QLineEdit *Edit_BC;
    QLineEdit *Edit_BD;
    QLineEdit *Edit_BE;
    QLineEdit *Edit_BF;
    QLineEdit *Edit_BG;
    QComboBox *CmbBox_BH;
    QLineEdit *Edit_BI;
    QComboBox *CmbBox_BJ;
    QComboBox *CmbBox_BK;
    QComboBox *CmbBox_BL;
    QLineEdit *Edit_BM;
    QPushButton *Bt_BA;
    QPushButton *Bt_BB;

    QWidget *Sheet_C;
    QComboBox *CmbBox_CA;
    QPushButton *Bt_CA;
    ui::StringGrid *SGrid_C;
    QComboBox *CmbBox_CB;
    QLineEdit *Edit_CA;
    QComboBox *CmbBox_CC;
    QPushButton *Bt_CB;
    QPushButton *Bt_CC;

    void Sheet_AShow();
    void But_AAClick();
    void SGrid_AClick();
    void Sheet_BShow();
    void Bt_BAClick();
    void Sheet_CShow();
    void Bt_CAClick();
    void SGrid_CClick();
    void Bt_CBClick();

private:
    void createSearchPage();
    void createChangePage();
    void createBatchPage();
    void connectHandlers();
    void fillLists();
    void fillBatchGrid();
    int markedRowCount() const;
    // The base volume to write, once the values are checked and the change confirmed.
    std::optional<QString> checkedBatchValues(const QString &category, const QString &mode,
                                              int meters);

    // The group whose meters the batch page lists.
    QString m_listedGroup;
};
