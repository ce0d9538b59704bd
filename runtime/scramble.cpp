/*
 * Turns text into GBK bytes shifted by their position and back, and keeps such values in a file
 * with one value to a line. ScrambleText adds 2*i to byte i and UnscrambleText takes it off again.
 * scrambleLine also refuses a value that would break a line, and the two file functions move lines
 * without unscrambling them.
 */
#include "runtime/U_subsoft.h"

#include "platform/text/gbk.h"

#include <QFile>
#include <QSaveFile>

std::optional<QByteArray> ScrambleText(const QString &text)
{
    auto bytes = text::toGbk(text);
    if (!bytes)
        return std::nullopt;
    for (qsizetype i = 0; i < bytes->size(); ++i) {
        const auto value = static_cast<unsigned char>((*bytes)[i]);
        // The cast wraps at 256: byte 250 at i = 8 gives 266 and is stored as 10.
        const auto shifted = static_cast<unsigned char>(value + 2 * i);
        // A zero byte would cut the value for every reader: refuse instead of storing
        // a shorter text than was given.
        if (value == 0 || shifted == 0)
            return std::nullopt;
        (*bytes)[i] = static_cast<char>(shifted);
    }
    return bytes;
}

QString UnscrambleText(const QByteArray &scrambled)
{
    qsizetype length = scrambled.indexOf('\0');
    if (length < 0)
        length = scrambled.size();
    QByteArray bytes = scrambled.left(length);
    for (qsizetype i = 0; i < bytes.size(); ++i)
        bytes[i] = static_cast<char>(static_cast<unsigned char>(bytes[i]) - 2 * i);
    return text::fromGbkLossy(bytes);
}

std::optional<QByteArray> scrambleLine(const QString &text)
{
    auto bytes = ScrambleText(text);
    // The shift can produce a line end the text never had, as that 10 does, and readScrambledLines
    // would split the value there.
    if (!bytes || bytes->contains('\r') || bytes->contains('\n'))
        return std::nullopt;
    return bytes;
}

QList<QByteArray> readScrambledLines(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    QByteArray content = file.readAll();
    content.replace("\r\n", "\n");
    QList<QByteArray> lines = content.split('\n');
    // The line end after the last value leaves one empty piece, which is no line.
    if (!lines.isEmpty() && lines.last().isEmpty())
        lines.removeLast();
    return lines;
}

bool writeScrambledLines(const QString &path, const QList<QByteArray> &lines)
{
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return false;
    for (const QByteArray &line : lines)
        file.write(line + "\r\n");
    // QSaveFile replaces the old file only here. If a write failed before, commit() returns false
    // and the old file stays.
    return file.commit();
}
