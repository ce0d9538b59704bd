/*
 * Packs a style sheet behind a magic prefix and unpacks it again; a failed open, prefix check or
 * inflate ends the chain early, so the widget keeps the sheet it had.
 */
#include "platform/ui/skin.h"

#include <QFile>
#include <QWidget>

namespace ui {

namespace {
const QByteArray kMagic("WSKN1\n");
}

QByteArray compileSkin(const QString &styleSheet)
{
    return kMagic + qCompress(styleSheet.toUtf8(), 9);
}

std::optional<QString> decompileSkin(const QByteArray &file)
{
    if (!file.startsWith(kMagic))
        return std::nullopt;
    const QByteArray text = qUncompress(file.mid(kMagic.size()));
    // qUncompress gives an empty array for damaged data, so a skin made from an empty sheet is
    // turned down as well.
    if (text.isEmpty())
        return std::nullopt;
    return QString::fromUtf8(text);
}

std::optional<QString> loadSkinFile(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return std::nullopt;
    return decompileSkin(file.readAll());
}

bool applySkinFile(QWidget *widget, const QString &path)
{
    const auto sheet = loadSkinFile(path);
    if (!sheet)
        return false;
    widget->setStyleSheet(*sheet);
    return true;
}

} // namespace ui
