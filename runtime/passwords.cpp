/*
 * Turns a password into a one-way text for storage and checks a typed password against a stored
 * one. HashPassword draws a fresh salt and joins marker, salt and hash into one string;
 * CheckPassword reads the salt back out of it, derives again and compares. Stored text that
 * isPasswordHash does not recognise is unscrambled and compared directly.
 */
#include "runtime/U_subsoft.h"

#include "platform/text/gbk.h"

#include <sodium.h>

#include <stdexcept>

namespace {

const QLatin1String kHashMarker("$!1$");
// 16 bytes are 128 bits, which take 22 characters of 6 bits; the two "=" that would pad them to 24
// are dropped.
constexpr qsizetype kEncodedPart = 22; // 16 bytes in base64url without padding
constexpr size_t kSaltBytes = 16;
constexpr size_t kHashBytes = 16;
static_assert(kSaltBytes == crypto_pwhash_SALTBYTES);

QByteArray encode(const unsigned char *data, size_t size)
{
    return QByteArray(reinterpret_cast<const char *>(data), static_cast<qsizetype>(size))
        .toBase64(QByteArray::Base64UrlEncoding | QByteArray::OmitTrailingEquals);
}

// The cost limits are not written into the stored text, so changing them makes existing hashes
// stop matching.
bool derive(const QString &password, const unsigned char *salt, unsigned char *hash)
{
    const QByteArray plain = password.toUtf8();
    return crypto_pwhash(hash, kHashBytes, plain.constData(),
                         static_cast<unsigned long long>(plain.size()), salt,
                         crypto_pwhash_OPSLIMIT_INTERACTIVE, crypto_pwhash_MEMLIMIT_INTERACTIVE,
                         crypto_pwhash_ALG_ARGON2ID13)
        == 0;
}

} // namespace

bool isPasswordHash(const QString &stored)
{
    // Marker 4, salt 22, "$" 1 and hash 22 make 49 characters; the length is tested before index
    // 26 is read.
    return stored.startsWith(kHashMarker)
        && stored.size() == kHashMarker.size() + 2 * kEncodedPart + 1
        && stored[kHashMarker.size() + kEncodedPart] == u'$';
}

QString HashPassword(const QString &password)
{
    if (sodium_init() < 0)
        throw std::runtime_error("libsodium could not be initialised");
    unsigned char salt[kSaltBytes];
    unsigned char hash[kHashBytes];
    randombytes_buf(salt, sizeof salt);
    // Trimmed here as in CheckPassword, so blanks around a password never count.
    if (!derive(password.trimmed(), salt, hash))
        throw std::runtime_error("out of memory while hashing a password");
    return kHashMarker + QString::fromLatin1(encode(salt, sizeof salt)) + u'$'
        + QString::fromLatin1(encode(hash, sizeof hash));
}

bool CheckPassword(const QString &typed, const QString &stored)
{
    if (stored.isEmpty())
        return false;
    const QString password = typed.trimmed();
    if (!isPasswordHash(stored))
        return UnscrambleText(text::toGbkLossy(stored)) == password;
    if (sodium_init() < 0)
        return false;
    const auto options = QByteArray::Base64UrlEncoding | QByteArray::AbortOnBase64DecodingErrors;
    const auto salt =
        QByteArray::fromBase64Encoding(stored.mid(kHashMarker.size(), kEncodedPart).toLatin1(),
                                       options);
    const auto expected = QByteArray::fromBase64Encoding(
        stored.right(kEncodedPart).toLatin1(), options);
    // derive() reads exactly kSaltBytes and the comparison kHashBytes, so other lengths must not
    // get past here.
    if (!salt || !expected || salt.decoded.size() != qsizetype(kSaltBytes)
        || expected.decoded.size() != qsizetype(kHashBytes))
        return false;
    unsigned char hash[kHashBytes];
    if (!derive(password, reinterpret_cast<const unsigned char *>(salt.decoded.constData()), hash))
        return false;
    return sodium_memcmp(hash, expected.decoded.constData(), kHashBytes) == 0;
}
