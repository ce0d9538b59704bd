#include "upgrade/fileposter/U_fileposter.h"

#include "upgrade/signing/upgradesigning.h"

#include "platform/db/dberror.h"
#include "platform/os/programfolder.h"
#include "platform/ui/dialogs.h"
#include "runtime/U_subsoft.h"

#include <QApplication>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QGridLayout>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScreen>
#include <QToolButton>

#include <stdexcept>

namespace {

// The plain message box of the program: its title as caption, an OK button.
void showMessage(const QString &text)
{
    ui::messageBox(text, QApplication::applicationName(), ui::MbOk);
}

int askYesNo(const QString &text)
{
    return ui::messageBox(text, QApplication::applicationName(), ui::MbYesNo);
}

[[noreturn]] void fail(const QString &message)
{
    throw std::runtime_error(message.toStdString());
}

QByteArray readWholeFile(const QString &path)
{
    QFile file(path);
    if (!QFileInfo(path).isFile() || !file.open(QIODevice::ReadOnly))
        fail(QStringLiteral("无法读取文件 %1：%2").arg(path, file.errorString()));
    QByteArray content = file.readAll();
    if (file.error() != QFileDevice::NoError)
        fail(QStringLiteral("无法读取文件 %1：%2").arg(path, file.errorString()));
    return content;
}

} // namespace

Tfrm_scwj::Tfrm_scwj(const QString &storeDatabase, QWidget *parent)
    : QWidget(parent),
      pAdo(std::make_unique<db::MariaDbConnection>()),
      m_storeDatabase(storeDatabase)
{
    setObjectName(QStringLiteral("frm_scwj"));
    buildComponents();
    connectSignals();
    FormCreate();
}

Tfrm_scwj::~Tfrm_scwj() = default;

void Tfrm_scwj::buildComponents()
{
    setWindowTitle(QStringLiteral("上传文件"));
    setFixedSize(577, 153);

    Et_A = new QLineEdit(this);
    Et_A->setObjectName(QStringLiteral("Et_A"));
    Et_B = new QLineEdit(this);
    Et_B->setObjectName(QStringLiteral("Et_B"));
    Et_C = new QLineEdit(this);
    Et_C->setObjectName(QStringLiteral("Et_C"));
    SpeedButton1 = new QToolButton(this);
    SpeedButton1->setObjectName(QStringLiteral("SpeedButton1"));
    SpeedButton1->setText(QStringLiteral("..."));
    Button1 = new QPushButton(QStringLiteral("登陆"), this);
    Button1->setObjectName(QStringLiteral("Button1"));
    BitBtn2 = new QPushButton(QStringLiteral("清空数据库"), this);
    BitBtn2->setObjectName(QStringLiteral("BitBtn2"));
    BitBtn1 = new QPushButton(QStringLiteral("上传"), this);
    BitBtn1->setObjectName(QStringLiteral("BitBtn1"));

    auto *grid = new QGridLayout(this);
    grid->addWidget(new QLabel(QStringLiteral("文件夹"), this), 0, 0);
    grid->addWidget(Et_A, 0, 1, 1, 2);
    grid->addWidget(new QLabel(QStringLiteral("文件名"), this), 1, 0);
    grid->addWidget(Et_B, 1, 1, 1, 2);
    grid->addWidget(new QLabel(QStringLiteral("上传位置"), this), 2, 0);
    grid->addWidget(Et_C, 2, 1);
    grid->addWidget(SpeedButton1, 2, 2);
    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(Button1);
    buttons->addWidget(BitBtn2);
    buttons->addWidget(BitBtn1);
    grid->addLayout(buttons, 3, 0, 1, 3);
}

void Tfrm_scwj::connectSignals()
{
    connect(Button1, &QPushButton::clicked, this, &Tfrm_scwj::Button1Click);
    connect(SpeedButton1, &QToolButton::clicked, this, &Tfrm_scwj::SpeedButton1Click);
    connect(BitBtn1, &QPushButton::clicked, this, &Tfrm_scwj::BitBtn1Click);
    connect(BitBtn2, &QPushButton::clicked, this, &Tfrm_scwj::BitBtn2Click);
}

void Tfrm_scwj::FormCreate()
{
    if (QScreen *screen = QGuiApplication::primaryScreen()) {
        const QRect area = screen->geometry();
        move(area.width() / 2 - width() / 2, area.height() / 2 - height() / 2);
    }
}

void Tfrm_scwj::Button1Click()
{
    // Settings that cannot be read leave an earlier connection as it was.
    const auto settings = readServerSettings(os::settingsPath(QStringLiteral("dlinfo.dt")));
    if (settings) {
        // From here the earlier connection is gone; until this login succeeds no
        // statement may run.
        pQuery.setConnection(nullptr);
        if (pAdo->isOpen())
            pAdo->close();
        pAdo->setParameters(
            settings->server.toUtf8().constData(), settings->login.toUtf8().constData(),
            settings->password.toUtf8().constData(), m_storeDatabase.toUtf8().constData());
        if (pAdo->open()) {
            pQuery.setConnection(pAdo.get());
            showMessage(QStringLiteral("登陆成功"));
            return;
        }
    }
    showMessage(QStringLiteral("登陆失败"));
}

void Tfrm_scwj::SpeedButton1Click()
{
    const QString path = ui::openFileName(QStringLiteral("打开"), QString(), QString());
    if (path.isEmpty())
        return;
    Et_C->setText(QDir::toNativeSeparators(path));
    Et_B->setText(QFileInfo(path).fileName());
}

void Tfrm_scwj::BitBtn1Click()
{
    const QString folder = Et_A->text();
    const QString fileName = Et_B->text();
    const QString path = Et_C->text();
    try {
        const QByteArray content = readWholeFile(path);
        requireLogin();
        const upgrade::SigningKey *key = signingKey();
        if (!key)
            return;
        const QString stamp = QDateTime::currentDateTime().toString(QStringLiteral("yyMMddHHmmss"));
        // The delete and the insert go in one transaction, so a failed insert
        // never leaves the pair without its row.
        RunSql(pQuery,
               QStringLiteral("delete from A_系统升级 where wjj = ") + quoted(folder)
                   + QStringLiteral(" and wjm = ") + quoted(fileName) + QStringLiteral(";\n")
                   + QStringLiteral("insert into A_系统升级(bb, wjj, wjm, wj, sig) values(")
                   + quoted(stamp) + QStringLiteral(", ") + quoted(folder) + QStringLiteral(", ")
                   + quoted(fileName) + QStringLiteral(", X'")
                   + QString::fromLatin1(content.toHex()) + QStringLiteral("', ")
                   + quoted(key->sign(folder, fileName, stamp, content)) + u')',
               false);
    } catch (const std::exception &error) {
        ui::showErrorBox(QString::fromUtf8(error.what()));
        return;
    }
    showMessage(QStringLiteral("文件已经成功上传数据库！"));
    // The administrator's own copy goes only when the administrator says so.
    if (askYesNo(QStringLiteral("是否删除本地文件 %1？").arg(path)) == ui::IdYes)
        QFile::remove(path);
}

void Tfrm_scwj::BitBtn2Click()
{
    try {
        requireLogin();
        if (askYesNo(
                QStringLiteral("清空数据库将删除升级库中的全部文件，所有工作站都将无法再获取它们。"
                               "确定要清空吗？"))
            != ui::IdYes)
            return;
        RunSql(pQuery, QStringLiteral("delete from A_系统升级"), false);
    } catch (const std::exception &error) {
        ui::showErrorBox(QString::fromUtf8(error.what()));
        return;
    }
    showMessage(QStringLiteral("数据库已经成功格式化！"));
}

void Tfrm_scwj::requireLogin() const
{
    if (!pQuery.connection())
        throw db::DbError(QStringLiteral("尚未登陆升级数据库，请先登陆"));
}

// Asked for once per run; the key stays in wiped memory, never on the form.
const upgrade::SigningKey *Tfrm_scwj::signingKey()
{
    if (m_signingKey)
        return m_signingKey.get();
    const QString path =
        ui::openFileName(QStringLiteral("选择升级签名私钥文件"), QString(), QString());
    if (path.isEmpty())
        return nullptr;
    QString error;
    m_signingKey = upgrade::SigningKey::load(path, &error);
    if (!m_signingKey)
        fail(QStringLiteral("无法使用签名私钥 %1：%2").arg(path, error));
    return m_signingKey.get();
}
