#pragma once

#include "runtime/moduleform.h"

class QComboBox;
class QGroupBox;
class QLineEdit;
class QListWidget;
class QPushButton;
class QTabWidget;

namespace ui {
class StringGrid;
}

// 抄表计划: creation of a reading plan over chosen master-meter groups, deletion of a
// plan still being read, and submission, which summarises the plan per group and
// rolls its readings forward. Its statements leave no row in the operation log.
class TReadplanFrm : public ModuleForm
{
    Q_OBJECT

public:
    TReadplanFrm();
    void openModule() override;

    QTabWidget *PageControl;
    QWidget *Sheet_A;
    QWidget *Pan_AA;
    QListWidget *ListBox_AA;
    QPushButton *Bt_AA;
    QPushButton *Bt_AB;
    QPushButton *Bt_AC;
    QListWidget *ListBox_AB;
    QComboBox *CmbBox_AA;
    QComboBox *CmbBox_AB;
    QLineEdit *Edit_AA;
    QLineEdit *DtEdit_AA;
    QPushButton *Bt_AD;
    QPushButton *Bt_AE;
    QWidget *Sheet_B;
    ui::StringGrid *SGrid_A;
    QLineEdit *Edit_BA;
    QPushButton *Bt_BA;
    QPushButton *Bt_BB;
    QWidget *Sheet_C;
    QLineEdit *Edit_CA;
    QPushButton *Bt_CA;
    QPushButton *Bt_CB;
    ui::StringGrid *SGrid_B;

    void Sheet_AShow();
    void Bt_AAClick();
    void Bt_ABClick();
    void Bt_ACClick();
    void CmbBox_AAChange();
    void CmbBox_ABChange();
    void Bt_ADClick();
    void Bt_AEClick();
    void Sheet_BShow();
    void SGrid_AClick();
    void Bt_BAClick();
    void Sheet_CShow();
    void SGrid_BClick();
    void Bt_CAClick();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void createPlanPage();
    void createDeletePage();
    void createSubmitPage();
    void connectHandlers();
    // Both group lists as at opening: every group to choose from, none chosen.
    void fillGroupLists();
    // The groups as they are now: every group not chosen to choose from; a chosen group
    // that is gone leaves the chosen list.
    void refreshGroupLists();
    // Builds the plan name once both months are chosen.
    void buildPlanName();
    // Runs statement (ending with a plan list select) and shows the plans in grid.
    void refill(const QString &statement, ui::StringGrid *grid);
};
