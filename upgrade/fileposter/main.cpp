/*
 * Runs the upload window in the Qt event loop; a standard exception that reaches main becomes an
 * error box and exit code 1.
 */
#include "upgrade/fileposter/U_fileposter.h"

#include "runtime/qttranslations.h"

#include "platform/ui/dialogs.h"

#include <QApplication>

#include <exception>

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    installQtTranslations();
    try {
        Tfrm_scwj frm_scwj;
        frm_scwj.show();
        return QApplication::exec();
    } catch (const std::exception &error) {
        ui::showErrorBox(QString::fromUtf8(error.what()));
        return 1;
    }
}
