// waterhub, the main program: the start-up sequence, then the main window until it
// is closed.

#include "waterhub/Main.h"
#include "waterhub/startup.h"

#include "runtime/qttranslations.h"

#include "platform/ui/dialogs.h"

#include <QApplication>

#include <exception>

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("waterhub"));
    installQtTranslations();
    try {
        TMainFrm mainFrm;
        if (!runStartUpSequence(mainFrm))
            return 0;
        mainFrm.showMaximized();
        return QApplication::exec();
    } catch (const std::exception &error) {
        ui::showErrorBox(QString::fromLocal8Bit(error.what()));
    }
    return 1;
}
