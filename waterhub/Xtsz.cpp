/*
 * Collects a server address, login and password, writes them to the settings file and tries them
 * out on the main window's own connection. A successful test updates the main window's status
 * text, records the connected start state and accepts the dialog; a failed one leaves it open for
 * another try. Cancelling records the disconnected state instead. The outcome therefore travels
 * through the main window's start state as well as through the dialog result.
 */
#include "waterhub/Xtsz.h"

#include "waterhub/Main.h"
#include "waterhub/placement.h"

#include "runtime/U_subsoft.h"

#include "platform/os/programfolder.h"
#include "platform/ui/dialogs.h"

#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace {
constexpr int kPasswordLength = 20;
}

Txtszfrm::Txtszfrm(TMainFrm *mainFrm) : QDialog(mainFrm), m_mainFrm(mainFrm)
{
    buildComponents();
    layOutComponents();
    connectSignals();
}

void Txtszfrm::buildComponents()
{
    setObjectName(QStringLiteral("xtszfrm"));
    setWindowTitle(QStringLiteral("服务器登录设置"));
    // No caption buttons: the dialog ends through its own two buttons.
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint);
    setStyleSheet(m_mainFrm->styleSheet());

    e_ip = new QLineEdit(this);
    e_ip->setObjectName(QStringLiteral("e_ip"));
    e_user = new QLineEdit(this);
    e_user->setObjectName(QStringLiteral("e_user"));
    e_pawd = new QLineEdit(this);
    e_pawd->setObjectName(QStringLiteral("e_pawd"));
    e_pawd->setEchoMode(QLineEdit::Password);
    e_pawd->setMaxLength(kPasswordLength);

    bsSkinButton1 = new QPushButton(QStringLiteral("连接测试"), this);
    bsSkinButton1->setObjectName(QStringLiteral("bsSkinButton1"));
    bsSkinButton2 = new QPushButton(QStringLiteral("取消"), this);
    bsSkinButton2->setObjectName(QStringLiteral("bsSkinButton2"));
    // With no auto-default button, Enter in a text field does not press a button, so a half-typed
    // address is not written and tested by accident.
    for (QPushButton *button : {bsSkinButton1, bsSkinButton2})
        button->setAutoDefault(false);
}

void Txtszfrm::layOutComponents()
{
    auto *fields = new QFormLayout;
    fields->addRow(QStringLiteral("IP 地址："), e_ip);
    fields->addRow(QStringLiteral("服务器用户："), e_user);
    fields->addRow(QStringLiteral("服务器密码："), e_pawd);
    auto *buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(bsSkinButton1);
    buttons->addWidget(bsSkinButton2);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(24, 20, 24, 16);
    layout->addLayout(fields);
    layout->addSpacing(8);
    layout->addLayout(buttons);
    setFixedSize(360, 170);
}

void Txtszfrm::setVisible(bool visible)
{
    // Positioned only on the change from hidden to visible and before the base call, so the window
    // does not appear elsewhere first, and showing it again while it is open does not move it.
    if (visible && !isVisible())
        centreOnScreen(this);
    QDialog::setVisible(visible);
}

void Txtszfrm::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    e_ip->setFocus();
}

void Txtszfrm::connectSignals()
{
    connect(bsSkinButton1, &QPushButton::clicked, this, &Txtszfrm::bsSkinButton1Click);
    connect(bsSkinButton2, &QPushButton::clicked, this, &Txtszfrm::bsSkinButton2Click);
}

void Txtszfrm::bsSkinButton1Click()
{
    if (!saveAndTest()) {
        // The file keeps what was just written; the operator corrects and tests again.
        ShowTipBox(QStringLiteral("未能正确连接服务器，请重新设置登录信息！"), ui::MbOk);
        return;
    }
    ShowTipBox(QStringLiteral("正确设置服务器链接信息，可以正常登录系统！"), ui::MbOk);
    m_mainFrm->p_connet->setText(QStringLiteral("通讯连接正常"));
    // Set before accept(), so that the state is in place when the dialog's run ends.
    m_mainFrm->setStartState(QLatin1String(startstate::kConnected));
    accept();
}

bool Txtszfrm::saveAndTest()
{
    // ConnectDatabase is not handed the typed values, so the file has to be written first. If the
    // write fails, && skips the connection attempt and the result is false.
    const bool saved = writeServerSettings(os::settingsPath(QStringLiteral("dlinfo.dt")),
                                           e_ip->text().trimmed(), e_user->text().trimmed(),
                                           e_pawd->text().trimmed());
    return saved && ConnectDatabase(&m_mainFrm->ADO, m_mainFrm->et_sjk->text());
}

void Txtszfrm::bsSkinButton2Click()
{
    m_mainFrm->setStartState(QLatin1String(startstate::kDisconnected));
    reject();
}
