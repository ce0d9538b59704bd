#pragma once

#include "runtime/moduleform.h"

class QPushButton;

namespace ui {
class StringGrid;
}

// A module that only proves the entry contract: it lists the operation log.
class TTestmoduleFrm : public ModuleForm
{
    Q_OBJECT

public:
    TTestmoduleFrm();
    void openModule() override;

    ui::StringGrid *SGrid_A;
    QPushButton *Bt_AA;
    QPushButton *Bt_Close;

    void Bt_AAClick();
};
