// The main program's start-up as cycle_bench times it: the same sequence as waterhub's
// main(), run in a program folder given on the command line, with an eye on the
// screens. It writes "login" to standard output as soon as the login dialog has been
// painted (the parent times it from its own start of this process), then picks the
// account set and the operator, types the password (WATER_PROBE_PASSWORD) and
// presses 登陆 as an operator would, and writes "main <ms>" once the main window has
// been painted: the time from the pick of the set to that paint.
//
//     startup_probe <program folder> <account set> <operator>

#include "waterhub/Main.h"
#include "waterhub/Xtdl.h"
#include "waterhub/picklist.h"
#include "waterhub/startup.h"

#include "runtime/qttranslations.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QLineEdit>
#include <QPushButton>
#include <QTimer>

#include <cstdio>
#include <cstdlib>

namespace {

// Watches the paints of the whole program for the first one of the login dialog and
// of the main window.
class Probe : public QObject
{
public:
    Probe(QString setName, QString operatorName)
        : m_setName(std::move(setName)), m_operatorName(std::move(operatorName))
    {
    }

    void watchMainWindow(TMainFrm *mainFrm) { m_mainFrm = mainFrm; }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() != QEvent::Paint)
            return false;
        if (auto *login = qobject_cast<Txtdlfrm *>(watched); login && !m_loginSeen) {
            m_loginSeen = true;
            std::printf("login\n");
            std::fflush(stdout);
            QTimer::singleShot(0, login, [this, login] { logIn(login); });
        } else if (m_mainFrm && watched == m_mainFrm && m_clock.isValid()) {
            std::printf("main %.1f\n", double(m_clock.nsecsElapsed()) / 1e6);
            std::fflush(stdout);
            std::exit(0);
        }
        return false;
    }

private:
    static void pick(PickList *box, const QString &text)
    {
        const int index = box->findText(text, Qt::MatchExactly);
        if (index < 0) {
            std::printf("failed: no item %s\n", qPrintable(text));
            std::exit(3);
        }
        box->setCurrentIndex(index);
        emit box->picked(index);
    }

    void logIn(Txtdlfrm *login)
    {
        m_clock.start();
        pick(login->c_sjk, m_setName);
        pick(login->c_user, m_operatorName);
        login->e_pswd->setText(qEnvironmentVariable("WATER_PROBE_PASSWORD"));
        login->bt_dl->click();
    }

    QString m_setName;
    QString m_operatorName;
    TMainFrm *m_mainFrm = nullptr;
    bool m_loginSeen = false;
    QElapsedTimer m_clock;
};

} // namespace

int main(int argc, char **argv)
{
    if (argc != 4) {
        std::fprintf(stderr, "usage: startup_probe <program folder> <account set> <operator>\n");
        return 2;
    }
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("waterhub"));
    app.setProperty("programFolder", QString::fromLocal8Bit(argv[1]));
    Probe probe(QString::fromLocal8Bit(argv[2]), QString::fromLocal8Bit(argv[3]));
    app.installEventFilter(&probe);
    // A message box on the way (a refused login, a failed connection) would wait
    // for an answer nobody gives.
    QTimer::singleShot(30000, &app, [] {
        std::printf("failed: no main window within 30 s\n");
        std::fflush(stdout);
        std::exit(4);
    });
    installQtTranslations();
    TMainFrm mainFrm;
    probe.watchMainWindow(&mainFrm);
    if (!runStartUpSequence(mainFrm)) {
        std::printf("failed: the start-up ended without a login\n");
        return 3;
    }
    mainFrm.showMaximized();
    return QApplication::exec();
}
