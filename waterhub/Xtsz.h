#pragma once

#include <QDialog>

class QLineEdit;
class QPushButton;
class TMainFrm;

// The server settings dialog: writes the server, login and (protected) password to
// dlinfo.dt, tests them on the main window's connection and tells the start-up
// whether to go on to the login.
class Txtszfrm : public QDialog
{
    Q_OBJECT

public:
    explicit Txtszfrm(TMainFrm *mainFrm);

    QLineEdit *e_ip;
    QLineEdit *e_user;
    QLineEdit *e_pawd;
    QPushButton *bsSkinButton1;
    QPushButton *bsSkinButton2;

    void bsSkinButton1Click();
    void bsSkinButton2Click();

    // Centred on the screen (the main window is not shown yet), before it is shown.
    void setVisible(bool visible) override;

protected:
    // The focus in e_ip.
    void showEvent(QShowEvent *event) override;

private:
    void buildComponents();
    void layOutComponents();
    void connectSignals();
    bool saveAndTest();

    TMainFrm *m_mainFrm;
};
