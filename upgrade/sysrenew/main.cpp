/*
 * Runs the upgrade window in a Qt event loop and turns a standard exception that reaches main into
 * an error box and exit code 1.
 */
#include "upgrade/sysrenew/U_sysrenew.h"

#include "runtime/qttranslations.h"

#include "platform/ui/dialogs.h"

#include <QApplication>

#include <exception>

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("系统升级"));
    installQtTranslations();
    try {
        Tfrm_sysrenew frm_sysrenew;
        frm_sysrenew.show();
        return QApplication::exec();
    } catch (const std::exception &error) {
        ui::showErrorBox(QString::fromUtf8(error.what()));
        return 1;
    }
}
