/*
 * Turns a secret into marked, printable text and back, using one key file per user. protectSecret
 * makes the key on first use and seals the UTF-8 text; unprotectSecret checks the marker, reads
 * the same key, decodes and opens. Sealed bytes are laid out as nonce, authentication code and
 * ciphertext, and both functions depend on that order. Failures in either direction come back as
 * nullopt.
 */
#include "platform/os/secretstore.h"

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>

#include <sodium.h>
#include <sys/stat.h>

namespace os {

namespace {

std::optional<QByteArray> readKey(bool create)
{
    if (sodium_init() < 0)
        return std::nullopt;
    QFile file(secretKeyPath());
    if (file.open(QIODevice::ReadOnly)) {
        const QByteArray key = file.readAll();
        if (key.size() == crypto_secretbox_KEYBYTES)
            return key;
        // A key file of another length is refused, not replaced: a new key could not open values
        // sealed with the old one.
        return std::nullopt;
    }
    if (!create)
        return std::nullopt;
    QDir().mkpath(QFileInfo(file).absolutePath());
    QByteArray key(crypto_secretbox_KEYBYTES, Qt::Uninitialized);
    crypto_secretbox_keygen(reinterpret_cast<unsigned char *>(key.data()));
    // Created with owner-only rights before the key is written.
    const mode_t old = umask(077);
    // NewOnly fails when the file already exists, so a key made meanwhile by another process is
    // not overwritten.
    const bool opened = file.open(QIODevice::WriteOnly | QIODevice::NewOnly);
    umask(old);
    if (!opened)
        return std::nullopt;
    file.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    const bool written = file.write(key) == key.size();
    file.close();
    if (!written)
        return std::nullopt;
    return key;
}

} // namespace

QString secretKeyPath()
{
    return QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation)
        + QStringLiteral("/waterhub/secret.key");
}

bool isProtected(const QString &value)
{
    return value.startsWith(QLatin1String(kProtectedMarker));
}

std::optional<QString> protectSecret(const QString &secret)
{
    const auto key = readKey(true);
    if (!key)
        return std::nullopt;
    const QByteArray plain = secret.toUtf8();
    // An 8-byte secret takes 24 + 16 + 8 = 48 bytes, which become 64 characters after the marker.
    QByteArray sealed(crypto_secretbox_NONCEBYTES + crypto_secretbox_MACBYTES + plain.size(),
                      Qt::Uninitialized);
    auto *nonce = reinterpret_cast<unsigned char *>(sealed.data());
    randombytes_buf(nonce, crypto_secretbox_NONCEBYTES);
    crypto_secretbox_easy(nonce + crypto_secretbox_NONCEBYTES,
                          reinterpret_cast<const unsigned char *>(plain.constData()),
                          static_cast<unsigned long long>(plain.size()), nonce,
                          reinterpret_cast<const unsigned char *>(key->constData()));
    return QLatin1String(kProtectedMarker)
        + QString::fromLatin1(sealed.toBase64(QByteArray::Base64UrlEncoding
                                              | QByteArray::OmitTrailingEquals));
}

std::optional<QString> unprotectSecret(const QString &value)
{
    if (!isProtected(value))
        return std::nullopt;
    const auto key = readKey(false);
    if (!key)
        return std::nullopt;
    // sizeof counts the closing zero of the marker, so 6 - 1 = 5 characters are skipped.
    const auto decoded = QByteArray::fromBase64Encoding(
        value.mid(int(sizeof kProtectedMarker) - 1).toLatin1(),
        QByteArray::Base64UrlEncoding | QByteArray::AbortOnBase64DecodingErrors);
    // Exactly 40 bytes is a sealed empty secret; anything shorter would give plain a negative size
    // below.
    if (!decoded
        || decoded.decoded.size() < crypto_secretbox_NONCEBYTES + crypto_secretbox_MACBYTES)
        return std::nullopt;
    const QByteArray &sealed = decoded.decoded;
    const auto *nonce = reinterpret_cast<const unsigned char *>(sealed.constData());
    const qsizetype cipherSize = sealed.size() - crypto_secretbox_NONCEBYTES;
    QByteArray plain(cipherSize - crypto_secretbox_MACBYTES, Qt::Uninitialized);
    // Opening verifies the authentication code first, so a wrong key or altered text gives
    // nullopt, not garbage.
    if (crypto_secretbox_open_easy(reinterpret_cast<unsigned char *>(plain.data()),
                                   nonce + crypto_secretbox_NONCEBYTES,
                                   static_cast<unsigned long long>(cipherSize), nonce,
                                   reinterpret_cast<const unsigned char *>(key->constData()))
        != 0)
        return std::nullopt;
    return QString::fromUtf8(plain);
}

} // namespace os
