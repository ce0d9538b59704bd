#pragma once

// Signatures of the files in the upgrade store.
//
// The uploader signs each stored file with the administrator's Ed25519 key; the
// launcher installs a file only when its signature verifies with the public key
// kept on the workstation. The signature covers the folder word, the file name,
// the version stamp and the content together, so a signed file can be neither
// relabelled under another name nor replayed under another stamp.

#include <QByteArray>
#include <QString>

#include <array>
#include <memory>
#include <optional>

namespace upgrade {

// The workstation's public key: <program folder>/sjsz/upgradekey.pub.
inline constexpr char16_t kPublicKeyFileName[] = u"upgradekey.pub";

// The exact bytes a signature covers: a fixed prefix, then each field's length
// (8 bytes, big-endian) followed by its bytes (texts in UTF-8).
QByteArray signedMessage(const QString &folder, const QString &fileName, const QString &stamp,
                         const QByteArray &content);

// The administrator's private signing key, held only in memory that is wiped when
// the object goes.
class SigningKey
{
public:
    ~SigningKey();
    SigningKey(const SigningKey &) = delete;
    SigningKey &operator=(const SigningKey &) = delete;

    // nullptr, with the reason in *error, when the file is missing, unreadable or
    // holds no valid key.
    static std::unique_ptr<SigningKey> load(const QString &path, QString *error);

    // The detached signature as 128 lowercase hex digits.
    QString sign(const QString &folder, const QString &fileName, const QString &stamp,
                 const QByteArray &content) const;
    QByteArray publicKey() const;

private:
    SigningKey() = default;
    std::array<unsigned char, 64> m_secret{};
};

// The 32-byte public key of a key file; nullopt when it is missing or malformed.
std::optional<QByteArray> readPublicKey(const QString &path);

// True only when signatureHex is a well-formed signature of exactly these fields
// made with the secret half of publicKey.
bool verifySignature(const QByteArray &publicKey, const QString &folder, const QString &fileName,
                     const QString &stamp, const QByteArray &content, const QString &signatureHex);

// Makes a new key pair: the private key file (owner-only, never overwritten) and
// the public key file (replaced when present). False, with the reason in *error,
// when either cannot be written.
bool makeKeyPair(const QString &secretPath, const QString &publicPath, QString *error);

} // namespace upgrade
