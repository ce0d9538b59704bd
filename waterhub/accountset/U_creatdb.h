#pragma once

#include "waterhub/accountset/accountset.h"

#include "platform/db/connection.h"
#include "platform/db/query.h"

#include <QDialog>
#include <QPointer>

#include <memory>

class QComboBox;
class QLineEdit;
class QProgressBar;
class QPushButton;

// Account-set creation, opened from the login before anybody is logged in: numbers
// and registers a new account set, creates its database, tables and initial rows,
// and refills the login's list of account sets.
class Tfrm_creatdb : public QDialog
{
    Q_OBJECT

public:
    // connection: the main window's; accountSetList: the login's list, refilled after
    // a creation.
    Tfrm_creatdb(db::Connection *connection, QComboBox *accountSetList, QWidget *parent = nullptr);
    ~Tfrm_creatdb() override;

    QLineEdit *et_zt;
    QPushButton *bt_dl;
    QPushButton *bsSkinButton2;
    QProgressBar *PgBar;
    db::Query *pQuery;

    void bt_dlClick();
    void bsSkinButton2Click();

    // For tests: the pause after each step (100 ms for operators) and the register.
    void setStepPause(int milliseconds) { m_stepPause = milliseconds; }
    void setRegister(const accountset::Register &where) { m_register = where; }

public slots:
    void reject() override;

protected:
    void closeEvent(QCloseEvent *event) override;

private:
    void buildComponents();
    void layOut();
    void connectSignals();
    void applyCurrentSkin();
    void stepBar();
    void setBusy(bool busy);
    void refillAccountSetList();
    void showCreationFailure(const accountset::CreationError &failure);

    std::unique_ptr<db::Query> m_query;
    QPointer<QComboBox> m_accountSetList;
    accountset::Register m_register;
    int m_stepPause = 100;
    bool m_busy = false;
};
