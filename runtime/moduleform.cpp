/*
 * Gives a module's form its query, skin, place in the host tab and error boxes. The constructor
 * reads skin and margins; attachToHost() must follow before any database work, as it hands the
 * query its connection. From then on the form follows the tab's size, and closing it removes the
 * tab as well.
 */
#include "runtime/moduleform.h"

#include "runtime/U_subsoft.h"
#include "runtime/progress.h"
#include "runtime/servererrors.h"

#include "platform/db/dberror.h"
#include "platform/os/programfolder.h"
#include "platform/text/inifile.h"
#include "platform/ui/dialogs.h"
#include "platform/ui/skin.h"

#include <QCloseEvent>
#include <QEvent>

#include <stdexcept>

ModuleForm::ModuleForm(QWidget *parent)
    : QWidget(parent), m_query(std::make_unique<db::Query>())
{
    pQuery = m_query.get();
    const QList<QByteArray> lines = readScrambledLines(os::settingsPath(QStringLiteral("skin.dt")));
    const QString skin = lines.isEmpty() ? QString() : UnscrambleText(lines.first());
    if (skin.isEmpty() || !ui::applySkinFile(this, os::settingsPath(skin))) {
        ui::showErrorBox(skin.isEmpty() ? QStringLiteral("无法读取皮肤设置 skin.dt")
                                        : QStringLiteral("无法打开皮肤文件 %1").arg(skin));
        // The form stays usable without a skin, but the margins below are then not read.
        return;
    }
    m_skinFileName = skin;
    const text::IniFile position(os::settingsPath(QStringLiteral("position.ini")));
    iFrmLeft = position.readInteger(skin, QStringLiteral("iFrmLeft"));
    iFrmTop = position.readInteger(skin, QStringLiteral("iFrmTop"));
    iFrmWid = position.readInteger(skin, QStringLiteral("iFrmWid"));
    iFrmHgh = position.readInteger(skin, QStringLiteral("iFrmHgh"));
}

ModuleForm::~ModuleForm() = default;

void ModuleForm::attachToHost(db::Connection *connection, QWidget *host,
                              const QString &operatorName)
{
    pQuery->setConnection(connection);
    // setParent() hides the widget, so the caller has to show() it afterwards.
    setParent(host);
    setWindowFlags(Qt::Widget);
    HostSheet = host;
    host->installEventFilter(this);
    place();
    OperatorName = operatorName;
}

void ModuleForm::place()
{
    if (!HostSheet)
        return;
    // iFrmWid and iFrmHgh are amounts taken off the host's size, not sizes: with iFrmWid 10, a
    // host 800 wide gives a form 790 wide.
    setGeometry(iFrmLeft, iFrmTop, HostSheet->width() - iFrmWid,
                HostSheet->height() - iFrmHgh);
}

bool ModuleForm::eventFilter(QObject *watched, QEvent *event)
{
    // The tab is sized by the main window after the form is placed; follow it.
    if (watched == HostSheet && event->type() == QEvent::Resize)
        place();
    return QWidget::eventFilter(watched, event);
}

void ModuleForm::closeEvent(QCloseEvent *event)
{
    event->accept();
    if (HostSheet) {
        HostSheet->removeEventFilter(this);
        // The host is this form's parent, so deleting it at once would destroy the form inside its
        // own event handler. Clearing HostSheet makes a second close skip this block.
        HostSheet->deleteLater();
        HostSheet = nullptr;
    }
}

void ModuleForm::guarded(const std::function<void()> &handler)
{
    // A read after the handler's saved change that loses the connection says so.
    const long long changes = committedChanges();
    try {
        handler();
    } catch (const TextRefused &refusal) {
        // The operator's own input: a hint what to change, not an error box.
        ShowTipBox(refusal.message(), ui::MbOk);
    } catch (const db::DbError &error) {
        progress::beforeMessage();
        // With 5 committed changes before the handler and 6 now, the flag is true: something was
        // saved although the handler failed.
        ui::showErrorBox(serverErrorMessage(error, committedChanges() > changes));
    } catch (const std::exception &error) {
        progress::beforeMessage();
        ui::showErrorBox(QString::fromStdString(error.what()));
    } catch (...) {
        progress::beforeMessage();
        ui::showErrorBox(QStringLiteral("未知错误"));
    }
}
