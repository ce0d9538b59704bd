/*
 * Asks for the name of a new account set and runs its creation step by step, with a progress bar
 * fed by a callback from the creation code. The name and the initial admin password are checked
 * before the database is touched. During the run a busy flag blocks a second start, cancelling and
 * closing, because the pauses between steps run a nested event loop. Success refills the caller's
 * list and accepts the dialog; a failure resets the bar and leaves the dialog open for a retry.
 */
#include "waterhub/accountset/U_creatdb.h"

#include "runtime/U_subsoft.h"

#include "platform/db/dberror.h"
#include "platform/os/programfolder.h"
#include "platform/ui/dialogs.h"
#include "platform/ui/skin.h"

#include <QCloseEvent>
#include <QComboBox>
#include <QEventLoop>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QScreen>
#include <QTimer>
#include <QVBoxLayout>

Tfrm_creatdb::Tfrm_creatdb(db::Connection *connection, QComboBox *accountSetList, QWidget *parent)
    : QDialog(parent)
    , m_query(std::make_unique<db::Query>(connection))
    , m_accountSetList(accountSetList)
{
    // A borrowed pointer to the query that m_query owns; it is valid only while the dialog lives.
    pQuery = m_query.get();
    buildComponents();
    layOut();
    connectSignals();
    applyCurrentSkin();
}

Tfrm_creatdb::~Tfrm_creatdb() = default;

void Tfrm_creatdb::buildComponents()
{
    setObjectName(QStringLiteral("frm_creatdb"));
    setWindowTitle(QStringLiteral("创建账套"));
    et_zt = new QLineEdit(this);
    et_zt->setObjectName(QStringLiteral("et_zt"));
    bt_dl = new QPushButton(QStringLiteral("创建账套"), this);
    bt_dl->setObjectName(QStringLiteral("bt_dl"));
    bt_dl->setAutoDefault(false);
    bsSkinButton2 = new QPushButton(QStringLiteral("取消"), this);
    bsSkinButton2->setObjectName(QStringLiteral("bsSkinButton2"));
    bsSkinButton2->setAutoDefault(false);
    PgBar = new QProgressBar(this);
    PgBar->setObjectName(QStringLiteral("PgBar"));
    PgBar->setRange(0, accountset::kCreationSteps);
    PgBar->setValue(0);
    PgBar->setTextVisible(false);
}

void Tfrm_creatdb::layOut()
{
    auto *nameRow = new QHBoxLayout;
    nameRow->addWidget(new QLabel(QStringLiteral("账套名称："), this));
    nameRow->addWidget(et_zt, 1);
    auto *buttonRow = new QHBoxLayout;
    buttonRow->addStretch(1);
    buttonRow->addWidget(bt_dl);
    buttonRow->addWidget(bsSkinButton2);
    auto *content = new QVBoxLayout;
    content->setContentsMargins(24, 24, 24, 16);
    content->setSpacing(16);
    content->addLayout(nameRow);
    content->addLayout(buttonRow);
    auto *form = new QVBoxLayout(this);
    form->setContentsMargins(0, 0, 0, 0);
    form->setSpacing(0);
    form->addLayout(content);
    form->addWidget(PgBar);
    et_zt->setMinimumWidth(220);
    // The size is fixed before the move, because the centring below subtracts the centre of the
    // dialog's own rectangle.
    setFixedSize(sizeHint());
    if (const QScreen *desktop = screen())
        move(desktop->availableGeometry().center() - rect().center());
}

void Tfrm_creatdb::connectSignals()
{
    connect(bt_dl, &QPushButton::clicked, this, &Tfrm_creatdb::bt_dlClick);
    connect(bsSkinButton2, &QPushButton::clicked, this, &Tfrm_creatdb::bsSkinButton2Click);
}

// The dialog wears the skin of the main window; without one it keeps its parent's look.
void Tfrm_creatdb::applyCurrentSkin()
{
    const QList<QByteArray> lines = readScrambledLines(os::settingsPath(QStringLiteral("skin.dt")));
    const QString skin = lines.isEmpty() ? QString() : UnscrambleText(lines.first());
    if (!skin.isEmpty())
        ui::applySkinFile(this, os::settingsPath(skin));
}

void Tfrm_creatdb::bt_dlClick()
{
    // stepBar() dispatches events in the middle of a creation, so this slot could be entered again
    // before the first run has returned.
    if (m_busy)
        return;
    const QString name = et_zt->text().trimmed();
    if (name.isEmpty()) {
        ShowTipBox(QStringLiteral("请录入账套名称"), ui::MbOk);
        return;
    }
    QString problem;
    // Read before anything is written: a missing or malformed password setting ends here with no
    // register row or database to undo.
    const std::optional<QString> adminPassword = accountset::readInitialAdminPassword(&problem);
    if (!adminPassword) {
        ShowTipBox(problem, ui::MbOk);
        return;
    }
    setBusy(true);
    PgBar->setValue(0);
    try {
        // Creation runs on this thread, and the callback moves the bar after each reported step. A
        // CreationError arrives after the undo has been attempted; a database error from the first
        // two statements arrives as it was thrown.
        accountset::createAccountSet(
            *pQuery, name, *adminPassword,
            [this] {
                stepBar();
            },
            m_register);
    } catch (const accountset::CreationError &failure) {
        setBusy(false);
        PgBar->setValue(0);
        showCreationFailure(failure);
        return;
    } catch (const std::exception &failure) {
        // The number or the register row could not be had: nothing was written.
        setBusy(false);
        PgBar->setValue(0);
        ui::showErrorBox(QString::fromStdString(failure.what()));
        return;
    }
    // The account set exists by now, so a failed refill is shown but does not turn the creation
    // into a failure: the success message and accept() still follow.
    try {
        refillAccountSetList();
    } catch (const std::exception &failure) {
        ui::showErrorBox(QString::fromStdString(failure.what()));
    }
    // The last step, taken while still busy because it too runs the event loop.
    stepBar();
    setBusy(false);
    ShowTipBox(QStringLiteral("账套创建成功！"), ui::MbOk);
    accept();
}

void Tfrm_creatdb::bsSkinButton2Click()
{
    reject();
}

// The cancel button and the Esc key both end up here. Ignoring them while busy keeps the dialog,
// and the query it owns, in place until the creation returns.
void Tfrm_creatdb::reject()
{
    if (!m_busy)
        QDialog::reject();
}

void Tfrm_creatdb::closeEvent(QCloseEvent *event)
{
    if (m_busy)
        event->ignore();
    else
        QDialog::closeEvent(event);
}

// Operators watch the bar fill; the pause lets the window paint but takes no input.
void Tfrm_creatdb::stepBar()
{
    // QProgressBar ignores a value outside its range, so a step beyond the maximum would leave the
    // bar where it is.
    PgBar->setValue(PgBar->value() + 1);
    if (m_stepPause <= 0)
        return;
    // At the default 100 ms, the 105 steps reported by a full creation and the one after the
    // refill add about 10.6 seconds.
    QEventLoop pause;
    QTimer::singleShot(m_stepPause, &pause, &QEventLoop::quit);
    pause.exec(QEventLoop::ExcludeUserInputEvents);
}

void Tfrm_creatdb::setBusy(bool busy)
{
    m_busy = busy;
    et_zt->setReadOnly(busy);
    bt_dl->setEnabled(!busy);
    bsSkinButton2->setEnabled(!busy);
}

// Read first, so that a failing read keeps the list as it was.
void Tfrm_creatdb::refillAccountSetList()
{
    const QStringList names = accountset::accountSetNames(*pQuery, m_register);
    // The QPointer turns null when the login's list is destroyed; the names are then read but go
    // nowhere.
    if (!m_accountSetList)
        return;
    m_accountSetList->clear();
    m_accountSetList->addItems(names);
}

void Tfrm_creatdb::showCreationFailure(const accountset::CreationError &failure)
{
    // Three parts are put together: whether a retry is worthwhile, a warning when the undo was
    // incomplete, and the server's own message.
    QString text = failure.numberTaken()
                       ? QStringLiteral("另一台工作站刚刚用了同一个账套编号，本次创建已撤销，"
                                        "请再按“创建账套”重试。")
                       : QStringLiteral("账套创建失败，本次创建已撤销。");
    if (failure.cleanupFailed())
        text += QStringLiteral("\n撤销未能全部完成：请检查账套列表和数据库。");
    text += QStringLiteral("\n服务器信息：") + failure.message();
    ui::showErrorBox(text);
}
