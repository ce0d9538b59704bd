/*
 * Makes Ed25519 key pairs, signs upgrade files and checks their signatures through libsodium.
 * Signing and checking both build their bytes with signedMessage, so any change there makes
 * signatures already stored fail. Private and public key files share one text form, a "#" line and
 * a base64 line, and one reader that tells them apart by decoded size. SigningKey::load hands out
 * a key after libsodium is ready and the two halves of the key agree.
 */
#include "upgrade/signing/upgradesigning.h"

#include <QFile>
#include <QSaveFile>

#include <sodium.h>

namespace upgrade {

namespace {

// Opens every signed message, so a signature made with the same key over other data does not pass
// as one for an upgrade file. Changing it invalidates all earlier signatures.
constexpr char kMessagePrefix[] = "waterhub-upgrade-file-v1";
// The leading "#" makes readKeyFile skip this line, and the closing newline keeps the key off the
// comment line.
constexpr char kSecretHeader[] =
    "# waterhub upgrade signing key: keep it private, never copy it to a workstation\n";
constexpr char kPublicHeader[] = "# waterhub upgrade public key\n";

static_assert(crypto_sign_SECRETKEYBYTES == 64);
static_assert(crypto_sign_PUBLICKEYBYTES == 32);

// sodium_init returns 0 the first time, 1 when already initialised and -1 on failure, so calling
// this repeatedly is fine.
bool sodiumReady()
{
    return sodium_init() >= 0;
}

// Writes the length as eight bytes, highest first, then the field: 300 bytes are preceded by 00 00
// 00 00 00 00 01 2C. Without lengths, the fields "ab", "c" and "a", "bc" would give the same
// message and share a signature.
void appendField(QByteArray &message, const QByteArray &field)
{
    const quint64 size = static_cast<quint64>(field.size());
    for (int shift = 56; shift >= 0; shift -= 8)
        message.append(static_cast<char>((size >> shift) & 0xFF));
    message.append(field);
}

void wipe(QByteArray &bytes)
{
    if (!bytes.isEmpty())
        sodium_memzero(bytes.data(), static_cast<size_t>(bytes.size()));
    bytes.clear();
}

// The key of a key file: the first line that is neither empty nor a comment, in
// base64, of exactly the expected size. The caller wipes the result.
std::optional<QByteArray> readKeyFile(const QString &path, qsizetype expectedSize)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return std::nullopt;
    QByteArray content = file.readAll();
    std::optional<QByteArray> key;
    for (const QByteArray &rawLine : content.split('\n')) {
        const QByteArray line = rawLine.trimmed();
        if (line.isEmpty() || line.startsWith('#'))
            continue;
        // Stray characters make decoding fail here; by default Qt would skip them and a damaged
        // line might still yield bytes.
        auto decoded =
            QByteArray::fromBase64Encoding(line, QByteArray::AbortOnBase64DecodingErrors);
        if (decoded && decoded.decoded.size() == expectedSize)
            key = decoded.decoded;
        // key may share this buffer. The non-const data() in wipe detaches first, so key keeps its
        // bytes.
        if (decoded)
            wipe(decoded.decoded);
        // Only the first key line counts: if it is damaged or of the wrong size, a good line after
        // it is not tried.
        break;
    }
    wipe(content);
    return key;
}

} // namespace

QByteArray signedMessage(const QString &folder, const QString &fileName, const QString &stamp,
                         const QByteArray &content)
{
    // The order of the fields is part of the format. The folder goes in as written, so a signature
    // for "zcx" does not fit a row with the empty word, though both name the same place.
    QByteArray message(kMessagePrefix);
    // Room for the prefix, the content, four lengths of 8 bytes and short names; longer names just
    // make the array grow.
    message.reserve(message.size() + content.size() + 128);
    appendField(message, folder.toUtf8());
    appendField(message, fileName.toUtf8());
    appendField(message, stamp.toUtf8());
    appendField(message, content);
    return message;
}

SigningKey::~SigningKey()
{
    // sodium_memzero is used because a plain memset before the object dies could be optimised
    // away.
    sodium_memzero(m_secret.data(), m_secret.size());
}

// error must point to a string, as every failure writes through it. A null result covers a missing
// file, an unreadable one and a damaged key alike.
std::unique_ptr<SigningKey> SigningKey::load(const QString &path, QString *error)
{
    if (!sodiumReady()) {
        *error = QStringLiteral("签名库无法初始化");
        return nullptr;
    }
    if (!QFile::exists(path)) {
        *error = QStringLiteral("文件不存在");
        return nullptr;
    }
    auto bytes = readKeyFile(path, crypto_sign_SECRETKEYBYTES);
    if (!bytes) {
        *error = QStringLiteral("不是有效的签名私钥文件");
        return nullptr;
    }
    std::unique_ptr<SigningKey> key(new SigningKey);
    // readKeyFile returns nothing but keys of the size asked for, so exactly 64 bytes are copied.
    std::copy(bytes->cbegin(), bytes->cend(), key->m_secret.begin());
    wipe(*bytes);
    // The stored public half must be the one the private half derives; anything else is a
    // damaged file whose signatures no workstation would accept.
    unsigned char publicKey[crypto_sign_PUBLICKEYBYTES];
    unsigned char secret[crypto_sign_SECRETKEYBYTES];
    // A libsodium secret key is the 32-byte seed followed by the 32-byte public key. This call
    // reads just the seed and rebuilds all 64 bytes, so the comparison below tests the stored
    // public half.
    crypto_sign_seed_keypair(publicKey, secret, key->m_secret.data());
    const bool consistent = sodium_memcmp(secret, key->m_secret.data(), sizeof secret) == 0;
    // Cleared before the result is looked at, so both ways out leave no second copy on the stack;
    // on a mismatch the destructor of key clears the other.
    sodium_memzero(secret, sizeof secret);
    if (!consistent) {
        *error = QStringLiteral("不是有效的签名私钥文件");
        return nullptr;
    }
    return key;
}

// The result is 128 lowercase hex digits for the 64 signature bytes. The whole content is copied
// into the message, so memory use grows with the file.
QString SigningKey::sign(const QString &folder, const QString &fileName, const QString &stamp,
                         const QByteArray &content) const
{
    const QByteArray message = signedMessage(folder, fileName, stamp, content);
    unsigned char signature[crypto_sign_BYTES];
    crypto_sign_detached(signature, nullptr,
                         reinterpret_cast<const unsigned char *>(message.constData()),
                         static_cast<unsigned long long>(message.size()), m_secret.data());
    return QString::fromLatin1(
        QByteArray(reinterpret_cast<const char *>(signature), crypto_sign_BYTES).toHex());
}

QByteArray SigningKey::publicKey() const
{
    unsigned char publicKey[crypto_sign_PUBLICKEYBYTES];
    // Takes the public half stored inside the secret key; load has already checked it against the
    // seed.
    crypto_sign_ed25519_sk_to_pk(publicKey, m_secret.data());
    return QByteArray(reinterpret_cast<const char *>(publicKey), crypto_sign_PUBLICKEYBYTES);
}

std::optional<QByteArray> readPublicKey(const QString &path)
{
    return readKeyFile(path, crypto_sign_PUBLICKEYBYTES);
}

bool verifySignature(const QByteArray &publicKey, const QString &folder, const QString &fileName,
                     const QString &stamp, const QByteArray &content, const QString &signatureHex)
{
    // The verify call takes the key without a length and reads 32 bytes from it, so a key of
    // another size is turned away first.
    if (!sodiumReady() || publicKey.size() != crypto_sign_PUBLICKEYBYTES)
        return false;
    const QString trimmed = signatureHex.trimmed();
    if (trimmed.size() != 2 * crypto_sign_BYTES)
        return false;
    for (const QChar c : trimmed) {
        if (!c.isDigit() && !(c.toLower() >= u'a' && c.toLower() <= u'f'))
            return false;
    }
    const QByteArray signature = QByteArray::fromHex(trimmed.toLatin1());
    const QByteArray message = signedMessage(folder, fileName, stamp, content);
    return crypto_sign_verify_detached(
               reinterpret_cast<const unsigned char *>(signature.constData()),
               reinterpret_cast<const unsigned char *>(message.constData()),
               static_cast<unsigned long long>(message.size()),
               reinterpret_cast<const unsigned char *>(publicKey.constData()))
           == 0;
}

// The private file is written first and the public one second. Once this call has created the
// private file, each later failure removes it again, so a retry is not stopped by a leftover.
bool makeKeyPair(const QString &secretPath, const QString &publicPath, QString *error)
{
    if (!sodiumReady()) {
        *error = QStringLiteral("cannot initialise libsodium");
        return false;
    }
    unsigned char publicKey[crypto_sign_PUBLICKEYBYTES];
    unsigned char secret[crypto_sign_SECRETKEYBYTES];
    crypto_sign_keypair(publicKey, secret);

    QByteArray secretText =
        QByteArray(kSecretHeader)
        + QByteArray(reinterpret_cast<const char *>(secret), sizeof secret).toBase64() + '\n';
    sodium_memzero(secret, sizeof secret);

    // Created owner-only from the start, and never over an existing key: losing the
    // old private key would leave every workstation trusting a key nobody holds.
    QFile secretFile(secretPath);
    const bool opened = secretFile.open(QIODevice::WriteOnly | QIODevice::NewOnly,
                                        QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    // The private file is not removed on this path, since it may be an existing key that made
    // NewOnly fail.
    if (!opened) {
        wipe(secretText);
        *error =
            QFile::exists(secretPath)
                ? QStringLiteral("%1 already exists; it is not overwritten").arg(secretPath)
                : QStringLiteral("cannot create %1: %2").arg(secretPath, secretFile.errorString());
        return false;
    }
    // write may only fill Qt's buffer; flush brings out errors such as a full disk while the file
    // can still be discarded.
    const bool secretWritten =
        secretFile.write(secretText) == secretText.size() && secretFile.flush();
    wipe(secretText);
    secretFile.close();
    if (!secretWritten) {
        QFile::remove(secretPath);
        *error = QStringLiteral("cannot write %1").arg(secretPath);
        return false;
    }

    // An existing public key file is replaced only at commit, so a failure before that keeps the
    // old one.
    QSaveFile publicFile(publicPath);
    if (!publicFile.open(QIODevice::WriteOnly)) {
        QFile::remove(secretPath);
        *error = QStringLiteral("cannot write %1: %2").arg(publicPath, publicFile.errorString());
        return false;
    }
    // The result of write needs no check here: QSaveFile remembers a write error and commit then
    // fails.
    publicFile.write(
        QByteArray(kPublicHeader)
        + QByteArray(reinterpret_cast<const char *>(publicKey), sizeof publicKey).toBase64()
        + '\n');
    if (!publicFile.commit()) {
        // Without its public half the new key is of no use; let the next try start clean.
        QFile::remove(secretPath);
        *error = QStringLiteral("cannot write %1: %2").arg(publicPath, publicFile.errorString());
        return false;
    }
    return true;
}

} // namespace upgrade
