#pragma once

#include <QString>

#include <optional>

namespace os {

// The folder of the running program, never the current folder. A test may point
// it elsewhere through the application property "programFolder", which every copy
// of this code in the process sees.
QString programFolder();

// <program folder>/sjsz/<name>
QString settingsPath(const QString &name);

// Maps a stored module or program path to a file of the program folder:
// "\csgl\volentry.dll" -> "<folder>/csgl/volentry.so", "sysrenew.exe" -> "<folder>/sysrenew".
// nullopt when the path would leave the program folder (absolute, "..", or empty) or
// when what exists of it resolves, through links, to a place outside the folder.
std::optional<QString> mapProgramPath(const QString &storedPath);

// Starts a program of the program folder by its stored name ("sysrenew.exe"),
// without arguments and without waiting; false when it could not be started.
bool startProgram(const QString &storedName);

} // namespace os
