#pragma once

// Where a stored file lands on a workstation, as the launcher reads a row, and
// which rows it refuses. The uploader uses the same rules to warn before storing a
// row that no workstation would install.

#include <QString>
#include <QStringList>

#include <optional>

namespace upgrade {

// A file or folder name that stays where it is put: no separator, no drive, no
// control character, and not empty, "." or "..".
bool isPlainName(const QString &name);

// The levels under the program folder that a folder word names: "zcx" (exactly, and
// the empty word) is the program folder itself, "\" separates levels. nullopt for a
// word that would leave the program folder or names no folder.
std::optional<QStringList> folderLevels(const QString &folderWord);

// A version stamp "yymmddhhmmss": twelve digits, which order as text the way the
// times they stand for do.
bool isStamp(const QString &stamp);

// Why the launcher refuses a row of this folder word and file name before looking
// at its signature; an empty text when it takes it.
QString refusedPlace(const QString &folderWord, const QString &fileName);

} // namespace upgrade
