#pragma once

#include "runtime/moduleform.h"

class QComboBox;
class QPushButton;

namespace ui {
class StringGrid;
}

// 水厂经营报表统计: per master-meter group of a plan the volumes and charges of each
// water-use category, the supply, the billed volume and the amounts; the volume
// summary of a plan still open is recomputed from its readings and bills first.
class TPlantreportFrm : public ModuleForm
{
    Q_OBJECT

public:
    TPlantreportFrm();
    void openModule() override;

    QComboBox *CmbBox_A;
    QPushButton *Bt_A;
    QPushButton *Bt_B;
    QPushButton *Bt_C;
    ui::StringGrid *SGrid_A;

    void Bt_AClick();
    void Bt_BClick();
    void Bt_CClick();

private:
    void createTopPanel();
    void createGrid();
    void connectHandlers();
};
