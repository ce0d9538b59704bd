/*
 * Drives the real dialogs from a test by clicks and key presses, and keeps the shared register
 * free of left-over rows. A modal dialog blocks its caller, so its answer is queued with
 * onNextModal before the call that opens it.
 */
#include "waterhub/tests/hubtest.h"

#include "waterhub/Main.h"
#include "waterhub/Xtdl.h"
#include "waterhub/picklist.h"

#include "tests/support/testsupport.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

#include <atomic>
#include <unistd.h>

namespace hubtest {

namespace {
std::atomic<int> setCounter{0};
}

RegisteredSet::RegisteredSet(const QString &database)
{
    // The process id keeps test programs running side by side apart, the counter the sets within
    // one: the second set of process 4711 is 测试账套_4711_2.
    m_name = QStringLiteral("测试账套_%1_%2").arg(getpid()).arg(++setCounter);
    auto admin = testsupport::connect(QStringLiteral("zls_ts_0"));
    testsupport::exec(*admin, QStringLiteral("insert into a_ztmc(账套名称, 数据库) values('%1', '%2')")
                                  .arg(m_name, database));
}

RegisteredSet::~RegisteredSet()
{
    auto admin = testsupport::connect(QStringLiteral("zls_ts_0"));
    testsupport::exec(*admin, QStringLiteral("delete from a_ztmc where 账套名称='%1'").arg(m_name));
}

void pickFromList(QComboBox *box, const QString &text)
{
    const int index = box->findText(text, Qt::MatchExactly);
    ASSERT_GE(index, 0) << "no item " << text.toStdString();
    box->showPopup();
    box->view()->setCurrentIndex(box->model()->index(index, box->modelColumn()));
    QTest::keyClick(box->view(), Qt::Key_Return);
    // Lets work queued by the closing list finish, such as the zero timer by which PickList marks
    // its list closed.
    testsupport::processEvents();
}

void onNextModal(const std::function<void(QWidget *)> &action)
{
    auto *timer = new QTimer;
    timer->setInterval(10);
    QObject::connect(timer, &QTimer::timeout, timer, [timer, action] {
        QWidget *dialog = QApplication::activeModalWidget();
        if (!dialog)
            return;
        timer->deleteLater();
        // Stopped before the action, which may run an event loop of its own: the timer would fire
        // again there and repeat the action. The deferred deletion keeps the captured action alive
        // until it has returned.
        timer->stop();
        action(dialog);
    });
    timer->start();
}

void placeLibrary(const QString &programFolder, const QString &source, const QString &relative)
{
    const QString target = programFolder + u'/' + relative;
    QDir().mkpath(QFileInfo(target).absolutePath());
    // QFile::copy does not overwrite, so a library left from an earlier call has to go first.
    QFile::remove(target);
    ASSERT_TRUE(QFile::copy(source, target)) << target.toStdString();
}

bool logIn(TMainFrm &mainFrm, const QString &setName, const QString &operatorName,
           const QString &password)
{
    Txtdlfrm login(&mainFrm);
    pickFromList(login.c_sjk, setName);
    pickFromList(login.c_user, operatorName);
    login.e_pswd->setText(password);
    login.bt_dl->click();
    return login.result() == QDialog::Accepted;
}

} // namespace hubtest
