#include "upgrade/sysrenew/U_sysrenew.h"

#include "upgrade/signing/upgradeplaces.h"
#include "upgrade/signing/upgradesigning.h"

#include "platform/db/dberror.h"
#include "platform/os/programfolder.h"
#include "platform/text/gbk.h"
#include "platform/text/inifile.h"
#include "platform/ui/dialogs.h"
#include "platform/ui/skin.h"
#include "runtime/U_subsoft.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QFrame>
#include <QGuiApplication>
#include <QLabel>
#include <QProgressBar>
#include <QScreen>
#include <QShowEvent>
#include <QTemporaryFile>
#include <QTimer>
#include <QVBoxLayout>

#include <cstdio>
#include <unistd.h>

namespace {

bool isInside(const QString &path, const QString &root)
{
    return path == root || path.startsWith(root + u'/');
}

// The folder the levels name under root, every level resolved through its links and
// kept inside root before the next one is looked at, so that a link leading out is
// refused before anything is made behind it. Missing levels are made only when
// create is set. nullopt when a level leads out or is missing or cannot be made.
std::optional<QString> confinedFolder(const QString &root, const QStringList &levels, bool create)
{
    QString current = root;
    for (const QString &level : levels) {
        const QString next = current + u'/' + level;
        const QFileInfo info(next);
        if (!info.exists()) {
            // A dangling link is not a missing folder: making one through it
            // would make it wherever the link points.
            if (!create || info.isSymLink() || !QDir(current).mkdir(level))
                return std::nullopt;
        }
        const QFileInfo made(next);
        const QString canonical = made.canonicalFilePath();
        if (canonical.isEmpty() || !made.isDir() || !isInside(canonical, root))
            return std::nullopt;
        current = canonical;
    }
    return current;
}

// The file a name stands for in a confined folder: a link is followed and must stay
// inside root too. nullopt for a link leading out or nowhere.
std::optional<QString> confinedFile(const QString &root, const QString &folder,
                                    const QString &fileName)
{
    const QString path = folder + u'/' + fileName;
    const QFileInfo info(path);
    if (!info.isSymLink())
        return path;
    const QString canonical = info.canonicalFilePath();
    if (canonical.isEmpty() || !isInside(canonical, root))
        return std::nullopt;
    return canonical;
}

// The place a folder word and a file name stand for, without making anything.
std::optional<QString> existingPlace(const QString &root, const QString &folderWord,
                                     const QString &fileName)
{
    const auto levels = upgrade::folderLevels(folderWord);
    if (!levels || !upgrade::isPlainName(fileName))
        return std::nullopt;
    const auto folder = confinedFolder(root, *levels, false);
    return folder ? confinedFile(root, *folder, fileName) : std::nullopt;
}

// The newest stamp recorded for the file at target. Every record is looked at, not
// only the row's own folder word and name: "zcx" and the empty word, or a folder
// and a link to it, are two words for one file, and an older file signed under the
// other word must not roll it back either.
std::optional<QString> installedStamp(const text::IniFile &stamps, const QString &root,
                                      const QString &target)
{
    std::optional<QString> newest;
    for (const QString &section : stamps.sections()) {
        for (const QString &key : stamps.keys(section)) {
            const QString stamp = stamps.readString(section, key);
            if (!upgrade::isStamp(stamp) || (newest && stamp <= *newest))
                continue;
            if (existingPlace(root, section, key) == target)
                newest = stamp;
        }
    }
    return newest;
}

bool looksLikeProgram(const QByteArray &content)
{
    return content.startsWith("\177ELF") || content.startsWith("#!");
}

// Writes content under a temporary name in the target's folder and renames it into
// place, so the target is either the old file or the whole new one. A file that is
// replaced keeps its permissions (a program keeps its run bit); a new program gets one.
bool replaceFile(const QString &target, const QByteArray &content)
{
    const QFileInfo existing(target);
    QFileDevice::Permissions permissions = QFileDevice::ReadOwner | QFileDevice::WriteOwner
                                           | QFileDevice::ReadGroup | QFileDevice::ReadOther;
    if (existing.exists()) {
        if (!existing.isFile())
            return false;
        permissions = existing.permissions();
    } else if (looksLikeProgram(content)) {
        permissions |= QFileDevice::ExeOwner | QFileDevice::ExeGroup | QFileDevice::ExeOther;
    }

    QTemporaryFile temporary(existing.absolutePath() + QStringLiteral("/.") + existing.fileName()
                             + QStringLiteral(".XXXXXX"));
    if (!temporary.open())
        return false;
    if (temporary.write(content) != content.size() || !temporary.flush()
        || ::fsync(temporary.handle()) != 0 || !temporary.setPermissions(permissions))
        return false;
    if (std::rename(QFile::encodeName(temporary.fileName()).constData(),
                    QFile::encodeName(target).constData())
        != 0)
        return false;
    temporary.setAutoRemove(false);
    return true;
}

// The list file as lines, the way a string list reads a text file: a final line
// break does not start another line.
std::optional<QStringList> readListLines(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return std::nullopt;
    QByteArray content = file.readAll();
    // Editors on the workstations may save the list as UTF-8 with a byte-order mark.
    if (content.startsWith("\xEF\xBB\xBF"))
        content.remove(0, 3);
    QStringList lines = text::fromGbkLossy(content).split(u'\n');
    if (!lines.isEmpty() && lines.last().isEmpty())
        lines.removeLast();
    for (QString &line : lines) {
        if (line.endsWith(u'\r'))
            line.chop(1);
    }
    return lines;
}

} // namespace

Tfrm_sysrenew::Tfrm_sysrenew(const QString &storeDatabase, QWidget *parent)
    : QWidget(parent, Qt::Window | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint),
      ado(std::make_unique<db::MariaDbConnection>()),
      pQuery(ado.get()),
      m_storeDatabase(storeDatabase),
      m_startProgram(&os::startProgram)
{
    setObjectName(QStringLiteral("frm_sysrenew"));
    buildComponents();
    FormCreate();
}

Tfrm_sysrenew::~Tfrm_sysrenew() = default;

void Tfrm_sysrenew::buildComponents()
{
    setWindowTitle(QStringLiteral("系统升级"));
    setFixedSize(485, 127);
    setAutoFillBackground(true);
    QPalette skyBlue = palette();
    skyBlue.setColor(QPalette::Window, QColor(0xA6, 0xCA, 0xF0));
    setPalette(skyBlue);

    auto *panel = new QFrame(this);
    panel->setFrameShape(QFrame::StyledPanel);
    auto *notice = new QLabel(QStringLiteral("请稍等，系统正在进行升级中.............."), panel);
    ProBar = new QProgressBar(panel);
    ProBar->setObjectName(QStringLiteral("ProBar"));
    ProBar->setRange(0, 100);
    ProBar->setValue(0);
    auto *panelLayout = new QVBoxLayout(panel);
    panelLayout->addWidget(notice);
    panelLayout->addWidget(ProBar);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(8, 8, 8, 8);
    layout->addWidget(panel);

    Timer1 = new QTimer(this);
    Timer1->setObjectName(QStringLiteral("Timer1"));
    Timer1->setInterval(1000);
    connect(Timer1, &QTimer::timeout, this, &Tfrm_sysrenew::Timer1Timer);
}

void Tfrm_sysrenew::FormCreate()
{
    // The same look on every workstation, whatever skin its operators chose.
    ui::applySkinFile(this, os::settingsPath(QStringLiteral("ddyk.skn")));
    if (QScreen *screen = QGuiApplication::primaryScreen())
        move(screen->availableGeometry().center() - rect().center());
}

void Tfrm_sysrenew::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    if (!m_shown) {
        m_shown = true;
        FormShow();
    }
}

void Tfrm_sysrenew::FormShow()
{
    const auto settings = readServerSettings(os::settingsPath(QStringLiteral("dlinfo.dt")));
    bool connected = false;
    if (settings) {
        if (ado->isOpen())
            ado->close();
        ado->setParameters(
            settings->server.toUtf8().constData(), settings->login.toUtf8().constData(),
            settings->password.toUtf8().constData(), m_storeDatabase.toUtf8().constData());
        connected = ado->open();
    }
    if (!connected) {
        // Nothing to install from and nobody to tell: end without a word, start nothing.
        QMetaObject::invokeMethod(this, &QWidget::close, Qt::QueuedConnection);
        return;
    }
    Timer1->start();
}

void Tfrm_sysrenew::Timer1Timer()
{
    Timer1->stop();
    text::IniFile stamps(os::settingsPath(QStringLiteral("sysrenew.dt")));
    m_publicKey =
        upgrade::readPublicKey(os::settingsPath(QString::fromUtf16(upgrade::kPublicKeyFileName)));

    const QString listPath = os::settingsPath(QStringLiteral("dqsj.dt"));
    const auto lines = readListLines(listPath);
    if (!lines) {
        ui::showErrorBox(QStringLiteral("无法读取升级列表文件 %1").arg(listPath));
        close();
        return;
    }
    ProBar->setRange(0, static_cast<int>(lines->size()));
    ProBar->setValue(0);
    for (qsizetype i = 0; i < lines->size(); ++i) {
        const QString line = lines->at(i).trimmed();
        // A blank line names no row, as an empty id never matched one.
        if (!line.isEmpty()) {
            bool isNumber = false;
            const qint64 id = line.toLongLong(&isNumber);
            if (!isNumber) {
                ui::showErrorBox(QStringLiteral("升级列表文件 %1 第 %2 行不是有效的编号：%3")
                                     .arg(listPath)
                                     .arg(i + 1)
                                     .arg(line));
                close();
                return;
            }
            std::optional<StoredFile> file;
            try {
                file = fetchRow(id);
            } catch (const db::DbError &error) {
                ui::showErrorBox(error.message());
                close();
                return;
            }
            if (file)
                installFile(*file, stamps);
        }
        ProBar->setValue(static_cast<int>(i + 1));
        QCoreApplication::processEvents();
    }
    m_startProgram(QStringLiteral("waterhub.exe"));
    close();
}

std::optional<Tfrm_sysrenew::StoredFile> Tfrm_sysrenew::fetchRow(qint64 id)
{
    RunSql(pQuery,
           QStringLiteral("select bb, wjj, wjm, wj, sig from A_系统升级 where id = ")
               + quoted(QString::number(id)),
           true);
    if (pQuery.isEmpty())
        return std::nullopt;
    pQuery.first();
    StoredFile file{pQuery.fieldByName(QStringLiteral("bb")).asString(),
                    pQuery.fieldByName(QStringLiteral("wjj")).asString(),
                    pQuery.fieldByName(QStringLiteral("wjm")).asString(),
                    pQuery.fieldByName(QStringLiteral("wj")).asBytes(),
                    pQuery.fieldByName(QStringLiteral("sig")).asString()};
    // The content can be large; hold it once, not twice.
    pQuery.close();
    return file;
}

// Every refusal passes the file over without a word and without a stamp; the
// rest of the list is still installed.
void Tfrm_sysrenew::installFile(const StoredFile &file, text::IniFile &stamps)
{
    const auto levels = upgrade::folderLevels(file.folder);
    if (!levels || !upgrade::isPlainName(file.fileName))
        return;
    if (!m_publicKey
        || !upgrade::verifySignature(*m_publicKey, file.folder, file.fileName, file.stamp,
                                     file.content, file.signature))
        return;

    const QString root = QFileInfo(os::programFolder()).canonicalFilePath();
    if (root.isEmpty())
        return;
    const auto folder = confinedFolder(root, *levels, true);
    if (!folder)
        return;
    const auto target = confinedFile(root, *folder, file.fileName);
    if (!target || isLauncherFile(*target))
        return;
    // A signed row stays valid for ever: replayed after a newer upload it must not
    // roll the file back. A stamp that cannot be ordered cannot be shown newer.
    if (const auto installed = installedStamp(stamps, root, *target);
        installed && (!upgrade::isStamp(file.stamp) || file.stamp < *installed))
        return;
    if (!file.content.isEmpty() && !replaceFile(*target, file.content))
        return;
    stamps.writeString(file.folder, file.fileName, file.stamp);
}

// The launcher's own program and the key it trusts are never taken from the store:
// a store that could replace the key could sign anything.
bool Tfrm_sysrenew::isLauncherFile(const QString &canonicalTarget) const
{
    const QString root = QFileInfo(os::programFolder()).canonicalFilePath();
    const QStringList launcherFiles = {
        root + QStringLiteral("/sysrenew"),
        root + QStringLiteral("/sjsz/") + QString::fromUtf16(upgrade::kPublicKeyFileName),
        QFileInfo(QCoreApplication::applicationFilePath()).canonicalFilePath(),
    };
    for (const QString &file : launcherFiles) {
        if (canonicalTarget.compare(file, Qt::CaseInsensitive) == 0)
            return true;
    }
    return false;
}
