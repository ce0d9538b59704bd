#pragma once

#include "runtime/moduleform.h"

class QComboBox;
class QPushButton;
class QSplitter;

namespace ui {
class StringGrid;
}

// 总表分割: customers collected from one master-meter group are moved to
// another.
class TMastersplitFrm : public ModuleForm
{
    Q_OBJECT

public:
    TMastersplitFrm();
    void openModule() override;

    QComboBox *CmbBox_AA;
    ui::StringGrid *SGrid_A;
    QSplitter *bsSkinSplitter1;
    QComboBox *CmbBox_AB;
    ui::StringGrid *SGrid_B;
    QPushButton *bsSkinButton1;
    QPushButton *bsSkinButton2;
    QPushButton *bsSkinButton3;
    QPushButton *bsSkinButton4;

    void CmbBox_AAChange();
    void SGrid_ADblClick();
    void SGrid_BDblClick();
    void bsSkinButton1Click();
    void bsSkinButton2Click();
    void bsSkinButton3Click();
    void bsSkinButton4Click();

private:
    QWidget *createSide(const QString &caption, const QString &label, const char *comboName,
                        QComboBox **combo, const char *gridName, ui::StringGrid **grid);
    void createButtons();
    void connectHandlers();
    // Titles in row 0 and one blank row: the look of a list before it is filled.
    void resetGrid(ui::StringGrid *grid);
};
