#pragma once

#include "runtime/moduleform.h"

class QLineEdit;
class QPushButton;

namespace ui {
class StringGrid;
}

// 总表销户: a master meter whose group no reading account names any more leaves
// the register with its installation orders; its meter goes to calibration.
class TMastercloseFrm : public ModuleForm
{
    Q_OBJECT

public:
    TMastercloseFrm();
    void openModule() override;

    QLineEdit *Edit_A;
    QLineEdit *Edit_B;
    QPushButton *Bt_BA;
    QPushButton *Bt_BB;
    ui::StringGrid *SGrid_A;

    void SGrid_AClick();
    void Bt_BAClick();
    void Bt_BBClick();

private:
    void createComponents();
    void connectHandlers();
    QString closureStatement(const QString &alias, const QString &meter) const;
};
