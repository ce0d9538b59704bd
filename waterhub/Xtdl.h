#pragma once

#include "platform/db/query.h"

#include <QDialog>
#include <QString>

class PickList;
class QLabel;
class QLineEdit;
class QPushButton;
class TMainFrm;

// The login: the operator picks an account set (the main window's connection moves to
// its database), picks an operator of that set from the list and types its password.
// Only an operator of the list can log in: picked from it, or typed in full as it
// stands there; other text typed into the operator box never stands for one. Likewise the account-set box always comes back to the set the
// connection is on, and the login refuses while it shows another.
//
// Run it with runModal() rather than exec(): it hides itself while an account set is
// created, and hiding a dialog ends exec().
class Txtdlfrm : public QDialog
{
    Q_OBJECT

public:
    explicit Txtdlfrm(TMainFrm *mainFrm);

    PickList *c_sjk;
    PickList *c_user;
    QLineEdit *e_pswd;
    QPushButton *bsSkinButton1;
    QPushButton *bt_dl;
    QPushButton *bsSkinButton2;
    db::Query pQuery;

    void c_sjkCloseUp();
    void c_userCloseUp();
    void bt_dlClick();
    void bsSkinButton1Click();
    void bsSkinButton2Click();

    QString pickedOperator() const { return m_pickedOperator; }
    // The account set whose database the connection is on, as picked; empty until one
    // is picked.
    QString openedAccountSet() const { return m_openedSet; }

    // Centred before it is shown.
    void setVisible(bool visible) override;

protected:
    // FormShow: focus in the account-set list.
    void showEvent(QShowEvent *event) override;

private:
    void buildComponents();
    void layOutComponents();
    void connectSignals();
    void FormCreate();
    void clearPick();
    void takeTypedOperator();
    void ensureYearJournal();
    void showOpenedSet();

    TMainFrm *m_mainFrm;
    QLabel *m_background;
    QString m_openedSet;
    QString m_pickedOperator;
    QString m_storedPassword;
};
