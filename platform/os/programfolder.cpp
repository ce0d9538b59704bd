/*
 * Finds the folder the program runs from and confines stored, Windows-style paths to it.
 * startProgram passes its stored name through mapProgramPath, which rewrites it, checks it as text
 * and then checks it on disk through links. A path that fails a check yields no value, so nothing
 * is started.
 */
#include "platform/os/programfolder.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QProcess>

namespace os {

QString programFolder()
{
    if (QCoreApplication *app = QCoreApplication::instance()) {
        const QString overridden = app->property("programFolder").toString();
        if (!overridden.isEmpty())
            return overridden;
        return QCoreApplication::applicationDirPath();
    }
    return QDir::currentPath();
}

QString settingsPath(const QString &name)
{
    return programFolder() + QStringLiteral("/sjsz/") + name;
}

std::optional<QString> mapProgramPath(const QString &storedPath)
{
    QString relative = storedPath.trimmed();
    relative.replace(u'\\', u'/');
    if (relative.endsWith(QLatin1String(".dll"), Qt::CaseInsensitive))
        relative = relative.left(relative.size() - 4) + QStringLiteral(".so");
    else if (relative.endsWith(QLatin1String(".exe"), Qt::CaseInsensitive))
        relative.chop(4);
    while (relative.startsWith(u'/'))
        relative.remove(0, 1);
    // A drive letter or any ".." part could reach outside the program folder.
    if (relative.isEmpty() || relative.contains(u':'))
        return std::nullopt;
    for (const QString &part : relative.split(u'/')) {
        if (part == QLatin1String(".."))
            return std::nullopt;
    }
    const QString root = QDir::cleanPath(programFolder());
    const QString full = QDir::cleanPath(root + u'/' + relative);
    // The added slash keeps a sibling folder out: with root /opt/app, /opt/app2/x does not match.
    // It also refuses a path that reduces to the root itself, such as ".".
    if (!full.startsWith(root + u'/'))
        return std::nullopt;
    // The words of the path may stay inside while a link among them leads out: what
    // exists of the path must resolve inside the program folder too.
    const QString canonicalRoot = QFileInfo(root).canonicalFilePath();
    QString existing = full;
    // Climbs to the nearest part that exists, so a file not yet created is judged by its folder. A
    // dangling link stops the climb too; its canonical path is empty, which refuses it below.
    while (!QFileInfo(existing).exists() && !QFileInfo(existing).isSymLink() && existing != root)
        existing = QFileInfo(existing).path();
    if (existing != root) {
        const QString resolved = QFileInfo(existing).canonicalFilePath();
        if (canonicalRoot.isEmpty() || resolved.isEmpty()
            || !resolved.startsWith(canonicalRoot + u'/'))
            return std::nullopt;
    }
    return full;
}

bool startProgram(const QString &storedName)
{
    const auto path = mapProgramPath(storedName);
    if (!path)
        return false;
    return QProcess::startDetached(*path, {}, programFolder());
}

} // namespace os
