#pragma once

#include "runtime/moduleform.h"

class QComboBox;
class QGroupBox;
class QLineEdit;
class QPushButton;
class QTabWidget;

namespace ui {
class StringGrid;
}

// 总表报装: a master meter applied for under its alias, surveyed, fitted with a meter
// from stock and archived into the master-meter register, whose group names the
// installations and the reading plans use.
class TMasterinstallFrm : public ModuleForm
{
    Q_OBJECT

public:
    TMasterinstallFrm();
    void openModule() override;

    QTabWidget *PageControl;
    // 总表报装申请
    QWidget *Sheet_A;
    QGroupBox *GouBox_AA;
    QComboBox *CmbBox_AA;
    QLineEdit *Edit_AA;
    QComboBox *CmbBox_AB;
    QLineEdit *Edit_AB;
    QPushButton *Bt_AB;
    QPushButton *Bt_AA;
    // 总表报装勘察
    QWidget *Sheet_B;
    ui::StringGrid *SGrid_B;
    QLineEdit *Edit_BA;
    QComboBox *CmbBox_BA;
    QLineEdit *Edit_BB;
    QPushButton *Bt_BA;
    QPushButton *Bt_BB;
    // 总表报装施工
    QWidget *Sheet_C;
    ui::StringGrid *SGrid_C;
    QLineEdit *Edit_CA;
    QComboBox *CmbBox_CA;
    QLineEdit *DtEdit_CA;
    QPushButton *Bt_CB;
    QPushButton *Bt_CA;
    // 总表报装归档
    QWidget *Sheet_D;
    ui::StringGrid *SGrid_D;
    QLineEdit *Edit_DB;
    QLineEdit *Edit_DC;
    QLineEdit *Edit_DA;
    QPushButton *Bt_DA;
    QPushButton *Bt_DB;

    void Sheet_AResize();
    void Bt_ABClick();
    void Sheet_BShow();
    void SGrid_BClick();
    void Bt_BAClick();
    void Sheet_CShow();
    void SGrid_CClick();
    void Bt_CBClick();
    void Sheet_DShow();
    void SGrid_DClick();
    void Bt_DAClick();
    void Bt_AAClick();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void createApplicationTab();
    void createSurveyTab();
    void createConstructionTab();
    void createArchiveTab();
    void connectHandlers();
};
