/*
 * Loads server, login and password from a file of scrambled lines and opens a database connection
 * with them. ConnectDatabase locates the file, readServerSettings decodes it and unprotects the
 * password, and writeServerSettings produces the same form again. A password found unprotected is
 * flagged in passwordWasPlain, which makes ConnectDatabase rewrite the file, but only after the
 * connection has opened.
 */
#include "runtime/U_subsoft.h"

#include "runtime/progress.h"

#include "platform/os/programfolder.h"
#include "platform/os/secretstore.h"

#include <QFile>

namespace {

struct RawSettings
{
    QString server;
    QString login;
    QString password;
};

RawSettings parseLines(const QList<QByteArray> &lines)
{
    RawSettings settings;
    for (const QByteArray &line : lines) {
        const QString text = UnscrambleText(line);
        // For "IP;db1;" the semicolons are at 2 and 6, which gives the key "IP" and the three
        // characters "db1". A line without a semicolon is skipped; one with a single semicolon
        // gives an empty value.
        const qsizetype first = text.indexOf(u';');
        if (first < 0)
            continue;
        const qsizetype second = text.indexOf(u';', first + 1);
        const QString key = text.left(first);
        const QString value =
            second < 0 ? QString() : text.mid(first + 1, second - first - 1);
        // Keys compare exactly, case included; a later line wins.
        if (key == QLatin1String("IP"))
            settings.server = value;
        else if (key == QLatin1String("USER"))
            settings.login = value;
        else if (key == QLatin1String("PSWD"))
            settings.password = value;
    }
    return settings;
}

} // namespace

std::optional<ServerSettings> readServerSettings(const QString &path)
{
    QFile file(path);
    if (!file.exists())
        return std::nullopt;
    // This open only tests that the file is readable; readScrambledLines works from the path, so
    // the handle is closed first.
    if (!file.open(QIODevice::ReadOnly))
        return std::nullopt;
    file.close();
    const RawSettings raw = parseLines(readScrambledLines(path));
    ServerSettings settings;
    settings.server = raw.server;
    settings.login = raw.login;
    if (os::isProtected(raw.password)) {
        // A protected password that cannot be recovered fails the whole read, so no login is tried
        // without it.
        const auto plain = os::unprotectSecret(raw.password);
        if (!plain)
            return std::nullopt;
        settings.password = *plain;
    } else {
        settings.password = raw.password;
        // An empty password does not count as plain and so causes no rewrite.
        settings.passwordWasPlain = !raw.password.isEmpty();
    }
    return settings;
}

bool writeServerSettings(const QString &path, const QString &server, const QString &login,
                         const QString &password)
{
    // The random nonce decides the protected text; a text whose scrambled line would
    // hold a zero byte, CR or LF is drawn again.
    for (int attempt = 0; attempt < 1000; ++attempt) {
        const auto protectedPassword = os::protectSecret(password);
        if (!protectedPassword)
            return false;
        const auto ip = scrambleLine(QStringLiteral("IP;") + server + u';');
        const auto user = scrambleLine(QStringLiteral("USER;") + login + u';');
        // These two lines come out of the same input on every attempt, so a failure here ends the
        // loop at once; only the password line is worth drawing again.
        if (!ip || !user)
            return false;
        const auto pswd = scrambleLine(QStringLiteral("PSWD;") + *protectedPassword + u';');
        // The file is written only when all three lines are ready, so a failed attempt leaves the
        // old settings in place.
        if (pswd)
            return writeScrambledLines(path, {*ip, *user, *pswd});
    }
    return false;
}

bool ConnectDatabase(db::Connection *connection, const QString &database)
{
    const QString path = os::settingsPath(QStringLiteral("dlinfo.dt"));
    QFile file(path);
    if (!file.exists()) {
        if (!file.open(QIODevice::WriteOnly))
            return false;
        file.close();
    }
    const auto settings = readServerSettings(path);
    // Closing comes before the settings are tested: when they cannot be read, the caller gets
    // false and a closed connection, even if it was open on entry.
    if (connection->isOpen())
        connection->close();
    if (!settings)
        return false;
    connection->setParameters(settings->server.toUtf8().constData(),
                              settings->login.toUtf8().constData(),
                              settings->password.toUtf8().constData(),
                              database.toUtf8().constData());
    // Set by reference from inside the callback, so waitForServer must have finished running it by
    // the time it returns.
    bool opened = false;
    progress::waitForServer([&] { opened = connection->open(); });
    if (!opened)
        return false;
    // The secret does not stay in the clear once it is known to work.
    if (settings->passwordWasPlain)
        writeServerSettings(path, settings->server, settings->login, settings->password);
    return true;
}
