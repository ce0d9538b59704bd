#pragma once

#include "runtime/moduleform.h"

class QCheckBox;
class QComboBox;
class QLineEdit;
class QPushButton;
class QRadioButton;
class QTabWidget;

namespace ui {
class StringGrid;
}

// 用水查询: the bills of one plan by a range of billed volume, and the volume jumps:
// the meters whose volume in another plan rose or fell by a percentage against the
// same meter's volume in a reference plan.
class TUsageviewFrm : public ModuleForm
{
    Q_OBJECT

public:
    TUsageviewFrm();
    void openModule() override;

    QTabWidget *PageControl;
    QWidget *Sheet_A;
    QComboBox *CmbBox_AA;
    QComboBox *CmbBox_AB;
    QCheckBox *Rad_AA;
    QLineEdit *Edit_AA;
    QCheckBox *Rad_AB;
    QLineEdit *Edit_AB;
    QPushButton *Bt_AA;
    QPushButton *Bt_AB;
    ui::StringGrid *SGrid_A;
    QWidget *Sheet_B;
    QComboBox *CmbBox_BA;
    QComboBox *CmbBox_BB;
    QRadioButton *Rad_BA;
    QLineEdit *Edit_BA;
    QRadioButton *Rad_BB;
    QLineEdit *Edit_BB;
    QPushButton *Bt_BA;
    QPushButton *Bt_BB;
    ui::StringGrid *SGrid_B;

    void Bt_AAClick();
    void Bt_BAClick();
    void Bt_ABClick();
    void Rad_AAClick();
    void Rad_ABClick();
    void Rad_BAClick();
    void Rad_BBClick();

private:
    void createVolumePage();
    void createJumpPage();
};
