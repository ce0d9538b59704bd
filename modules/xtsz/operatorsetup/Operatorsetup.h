#pragma once

#include "runtime/moduleform.h"

class QLineEdit;
class QPushButton;
class QTabWidget;

namespace ui {
class StringGrid;
}

// 用户设置: the operators of the account set, their passwords and their order in
// the login's list. Runs without the operation log.
class Toperatorsetupfrm : public ModuleForm
{
    Q_OBJECT

public:
    Toperatorsetupfrm();
    void openModule() override;

    QWidget *Pan;
    QTabWidget *PageControl;
    QWidget *sht_add;
    ui::StringGrid *G1;
    QLineEdit *et_xm1;
    QLineEdit *et_mm1;
    QPushButton *bt_add;
    QWidget *sht_mod;
    ui::StringGrid *G2;
    QLineEdit *et_xm2;
    QLineEdit *et_mm2;
    QPushButton *bt_mod;
    QWidget *sht_del;
    ui::StringGrid *G3;
    QLineEdit *et_xm3;
    QPushButton *bt_del;
    QLineEdit *et_id;
    QPushButton *bt_qx;
    bool RowsMoved = false;

    void bt_addClick();
    void sht_modShow();
    void G2Click();
    void bt_modClick();
    void G2RowMoved(int from, int to);
    void G2MouseUp();
    void sht_delShow();
    void G3Click();
    void bt_delClick();
    void FormResize();

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    void createComponents();
    void connectHandlers();
    // Sends statement (a batch ending with the list select) and refills the three grids.
    void runAndRefill(const QString &statement, bool withHeader);
    // True (after saying so) when another operator than exceptId is named name.
    bool nameTaken(const QString &name, const QString &exceptId = {});
};
