#include "upgrade/fileposter/U_fileposter.h"

#include "upgrade/signing/upgradeplaces.h"
#include "upgrade/signing/upgradesigning.h"

#include "platform/db/dberror.h"
#include "platform/db/mariadbconnection.h"
#include "platform/os/programfolder.h"
#include "platform/ui/dialogs.h"
#include "runtime/U_subsoft.h"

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

#include <algorithm>
#include <stdexcept>

namespace {

// The plain message box of the program: the system's name as caption, an OK button.
void showMessage(const QString &text)
{
    ui::messageBox(text, QString(), ui::MbOk);
}

int askYesNo(const QString &text)
{
    return ui::messageBox(text, QString(), ui::MbYesNo);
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

// The server ends a batch larger than this with the docs' message and drops the
// connection; the uploader says so before sending instead.
const QString kPacketTooBig =
    QStringLiteral("Got a packet bigger than 'max_allowed_packet' bytes");

// The upload batch as the bytes sent. The content goes in as a hex literal written
// straight into the batch, so the file is held once as read and once as hex, never
// as UTF-16 text: about three times its size, not thirty.
QByteArray uploadBatch(const QByteArray &head, const QByteArray &content, const QByteArray &tail)
{
    static constexpr char kDigits[] = "0123456789abcdef";
    QByteArray batch;
    batch.reserve(head.size() + 2 * content.size() + tail.size());
    batch.append(head);
    const qsizetype hexStart = batch.size();
    batch.resize(hexStart + 2 * content.size());
    char *out = batch.data() + hexStart;
    for (const char byte : content) {
        const auto value = static_cast<unsigned char>(byte);
        *out++ = kDigits[value >> 4];
        *out++ = kDigits[value & 0x0F];
    }
    batch.append(tail);
    return batch;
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
        QByteArray content = readWholeFile(path);
        requireLogin();
        if (!placeAccepted(folder, fileName))
            return;
        const upgrade::SigningKey *key = signingKey();
        if (!key)
            return;
        const QString stamp =
            QDateTime::currentDateTime().toString(QStringLiteral("yyMMddHHmmss"));
        const QString signature = key->sign(folder, fileName, stamp, content);
        // The delete and the insert go in one transaction, so a failed insert
        // never leaves the pair without its row.
        const QByteArray head =
            (QStringLiteral("start transaction;\ndelete from A_系统升级 where wjj = ") + quoted(folder)
             + QStringLiteral(" and wjm = ") + quoted(fileName)
             + QStringLiteral(";\ninsert into A_系统升级(bb, wjj, wjm, wj, sig) values(")
             + quoted(stamp) + QStringLiteral(", ") + quoted(folder) + QStringLiteral(", ")
             + quoted(fileName) + QStringLiteral(", X'"))
                .toUtf8();
        const QByteArray tail =
            (QStringLiteral("', ") + quoted(signature) + QStringLiteral(")")).toUtf8();
        requireRoomFor(head.size() + 2 * content.size() + tail.size(), path);
        QByteArray batch = uploadBatch(head, content, tail);
        content = QByteArray();
        sendUpload(batch);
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

// A row the launcher would pass over is of no use on any workstation; the
// administrator hears why before storing it and may still go on.
bool Tfrm_scwj::placeAccepted(const QString &folder, const QString &fileName)
{
    const QString reason = upgrade::refusedPlace(folder, fileName);
    if (reason.isEmpty())
        return true;
    return askYesNo(QStringLiteral("%1，工作站的升级程序不会安装这个文件。仍要上传吗？").arg(reason))
           == ui::IdYes;
}

// The whole batch travels as one packet; the server's limit and the client's are
// both checked before anything is sent.
void Tfrm_scwj::requireRoomFor(qint64 batchSize, const QString &path)
{
    RunSql(pQuery, QStringLiteral("select @@max_allowed_packet"), true);
    qint64 limit = pQuery.field(0).asString().toLongLong();
    pQuery.close();
    limit = std::min<qint64>(limit, db::MariaDbConnection::kMaxPacketBytes);
    if (m_packetLimit > 0)
        limit = std::min(limit, m_packetLimit);
    // The packet is the batch and one byte that says what it is.
    if (batchSize + 1 <= limit)
        return;
    fail(QStringLiteral("%1\n文件 %2 太大：上传它需要 %3 字节的语句（文件大小的两倍多），"
                        "服务器只接受 %4 字节。请调大服务器的 max_allowed_packet 后再上传。")
             .arg(kPacketTooBig, path)
             .arg(batchSize + 1)
             .arg(limit));
}

// Sends the batch as it is and, once all of it has answered, its commit on its own: an
// upload given up on before is undone by the server. On a failure the transaction is
// rolled back (a later "start transaction" would otherwise commit the delete), unless
// the connection is gone, where the server has rolled it back itself and a rollback
// would only wait, or the commit got no answer.
void Tfrm_scwj::sendUpload(const QByteArray &batch)
{
    db::Connection *connection = pQuery.connection();
    pQuery.close();
    try {
        if (!connection->execute(batch.constData(), static_cast<unsigned long>(batch.size()),
                                 nullptr, nullptr)) {
            throw db::DbError(QString::fromUtf8(connection->lastError()),
                              connection->lastErrorCode());
        }
        commitTransaction(connection);
    } catch (const db::DbError &error) {
        if (!error.commitInDoubt() && connection->isOpen()) {
            static constexpr char kRollback[] = "rollback";
            connection->execute(kRollback, sizeof kRollback - 1, nullptr, nullptr);
        }
        throw;
    }
}

// Asked for once per run; the key stays in wiped memory, never on the form. Only a
// key kept from other users and matching the public key of this program folder is
// taken: signatures of any other key no workstation installs.
const upgrade::SigningKey *Tfrm_scwj::signingKey()
{
    if (m_signingKey)
        return m_signingKey.get();
    const QString path =
        ui::openFileName(QStringLiteral("选择升级签名私钥文件"), QString(), QString());
    if (path.isEmpty())
        return nullptr;
    const QFileInfo info(path);
    if (info.exists() && (info.permissions() & (QFileDevice::ReadGroup | QFileDevice::ReadOther)))
        fail(QStringLiteral("签名私钥文件 %1 其他用户也能读取，不能使用。请把它改为只有本人可读"
                            "（chmod 600），并考虑换一对新密钥。")
                 .arg(path));
    QString error;
    auto key = upgrade::SigningKey::load(path, &error);
    if (!key)
        fail(QStringLiteral("无法使用签名私钥 %1：%2").arg(path, error));
    const QString publicPath = os::settingsPath(QString::fromUtf16(upgrade::kPublicKeyFileName));
    const auto publicKey = upgrade::readPublicKey(publicPath);
    if (!publicKey)
        fail(QStringLiteral("公钥文件 %1 不存在或已损坏，无法核对签名私钥。").arg(publicPath));
    if (*publicKey != key->publicKey())
        fail(QStringLiteral("签名私钥 %1 与公钥文件 %2 不是一对：工作站不会安装用它签名的文件。")
                 .arg(path, publicPath));
    m_signingKey = std::move(key);
    return m_signingKey.get();
}
