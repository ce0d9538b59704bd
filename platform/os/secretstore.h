#pragma once

#include <QString>

#include <optional>

namespace os {

// Protects a secret (the server password of dlinfo.dt) for the current user of
// this workstation: libsodium secret-key encryption under a random key kept in a
// file only its owner can read, in the user's configuration folder.
//
// A protected value is printable ASCII without ';', starting with kProtectedMarker,
// so a reader tells it from a plain password of an older settings file.
inline constexpr char kProtectedMarker[] = "$SB1$";

bool isProtected(const QString &value);
// Random nonce per call, so two protections of one secret differ.
std::optional<QString> protectSecret(const QString &secret);
// nullopt when the key is missing or the value was not made with it.
std::optional<QString> unprotectSecret(const QString &value);

// <config folder>/waterhub/secret.key (the config folder follows XDG_CONFIG_HOME).
QString secretKeyPath();

} // namespace os
