#pragma once

#include "runtime/moduleform.h"

class QLineEdit;
class QPushButton;
class QTabWidget;

namespace ui {
class StringGrid;
}

// 水表型号: the meter models the other screens offer; a rename is carried over to
// the meters in stock or installed.
class TMetermodelsFrm : public ModuleForm
{
    Q_OBJECT

public:
    TMetermodelsFrm();
    void openModule() override;

    QTabWidget *PageControl;
    QWidget *Sheet_A;
    QLineEdit *Edit_AA;
    QPushButton *But_AA;
    QPushButton *But_AB;
    ui::StringGrid *SGrid_A;
    QWidget *Sheet_B;
    QLineEdit *Edit_BA;
    QPushButton *But_BA;
    QPushButton *But_BB;
    ui::StringGrid *SGrid_B;
    QWidget *Sheet_C;
    QLineEdit *Edit_CA;
    QPushButton *But_CA;
    QPushButton *But_CB;
    ui::StringGrid *SGrid_C;

    void Sheet_AShow();
    void But_AAClick();
    void But_ABClick() { close(); }
    void Sheet_BShow();
    void SGrid_BClick();
    void But_BAClick();
    void But_BBClick() { close(); }
    void Sheet_CShow();
    void SGrid_CClick();
    void But_CAClick();
    void But_CBClick() { close(); }

private:
    void createAddPage();
    void createRenamePage();
    void createDeletePage();
    void connectHandlers();
    // True when a model other than except is named name (as the server compares).
    bool modelExists(const QString &name, const QString &except = {});
    // Runs statement (a batch ending with the list select) and shows its rows in grid.
    void refill(const QString &statement, ui::StringGrid *grid);
};
