#pragma once

#include <QByteArray>
#include <QString>

#include <optional>

class QWidget;

namespace ui {

// A .skn file: the magic "WSKN1\n", then a Qt style sheet (UTF-8) deflated with zlib
// (qCompress framing).
QByteArray compileSkin(const QString &styleSheet);
std::optional<QString> decompileSkin(const QByteArray &file);
// nullopt when the file is missing or not a skin.
std::optional<QString> loadSkinFile(const QString &path);
// Loads the skin file and gives it to the widget; false when it could not be read.
bool applySkinFile(QWidget *widget, const QString &path);

} // namespace ui
