#pragma once

#include <QByteArray>
#include <QString>

#include <optional>

namespace text {

// The system's 8-bit code page. Every conversion to or from GBK goes through
// these two, so a character GBK cannot hold, or a byte sequence that is no GBK
// text, is reported rather than silently replaced.
std::optional<QByteArray> toGbk(const QString &text);
std::optional<QString> fromGbk(const QByteArray &bytes);

// Lossy forms for display paths: unconvertible characters become '?'.
QByteArray toGbkLossy(const QString &text);
QString fromGbkLossy(const QByteArray &bytes);

} // namespace text
