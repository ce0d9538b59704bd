#pragma once

#include "runtime/moduleform.h"

class QLineEdit;
class QPushButton;

// 修改密码: the logged-in operator sets a new password after typing the current one.
// Runs without the operation log.
class Tpasschangefrm : public ModuleForm
{
    Q_OBJECT

public:
    Tpasschangefrm();
    void openModule() override;

    QWidget *P;
    QLineEdit *et_user;
    QLineEdit *et_oldpswd;
    QLineEdit *et_newpswd;
    QPushButton *bt_xg;
    QPushButton *bt_qx;

    void bt_xgClick();
    void FormResize();

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    void createComponents();
    void connectHandlers();
};
