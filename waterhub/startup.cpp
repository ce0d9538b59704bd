/*
 * Walks the start-up by the state string the main window holds. A dialog may change that string
 * while it runs, so each step reads it afresh instead of keeping an earlier answer.
 */
#include "waterhub/startup.h"

#include "waterhub/Main.h"
#include "waterhub/Xtdl.h"
#include "waterhub/Xtsz.h"

#include "platform/os/programfolder.h"

#include <QEventLoop>

namespace {

bool stateIs(const TMainFrm &mainFrm, const char *state)
{
    return mainFrm.startState() == QLatin1String(state);
}

} // namespace

int runModal(QDialog &dialog)
{
    QEventLoop loop;
    // Only finished() ends the loop, and its result code becomes the value exec() returns; a mere
    // hide leaves the loop running.
    QObject::connect(&dialog, &QDialog::finished, &loop, &QEventLoop::exit);
    dialog.setWindowModality(Qt::ApplicationModal);
    dialog.show();
    return loop.exec();
}

bool runStartUpSequence(TMainFrm &mainFrm)
{
    if (stateIs(mainFrm, startstate::kDisconnected)) {
        Txtszfrm settings(&mainFrm);
        runModal(settings);
    }
    if (stateIs(mainFrm, startstate::kSystemUpgrade)) {
        // The launcher's start is not checked: this program ends in any case.
        os::startProgram(QStringLiteral("sysrenew.exe"));
        return false;
    }
    if (stateIs(mainFrm, startstate::kConnected)) {
        Txtdlfrm login(&mainFrm);
        runModal(login);
    }
    return stateIs(mainFrm, startstate::kAppRun);
}
