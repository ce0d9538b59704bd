/*
 * Prepares the private store, the server settings and the keys before a test body runs, and
 * supplies helpers that add signed rows and read or write files. The constructor puts the public
 * key where publicKeyPath points and loads the secret one into key. addRow passes through sign, so
 * it depends on that loaded key.
 */
#include "upgrade/tests/upgradefixture.h"

#include "runtime/U_subsoft.h"

#include <QFile>

namespace upgradetest {

UpgradeFixture::UpgradeFixture()
{
    // LIKE copies columns and indexes but no rows, so the store starts empty.
    testsupport::exec(store.connection(),
                      QStringLiteral("CREATE TABLE A_系统升级 LIKE varidaz_ar.A_系统升级"));
    folder.writeServerSettings();
    QString error;
    // EXPECT, because the ASSERT macros return from the function and cannot be used in a
    // constructor.
    EXPECT_TRUE(upgrade::makeKeyPair(secretKeyPath(), publicKeyPath(), &error))
        << error.toStdString();
    key = upgrade::SigningKey::load(secretKeyPath(), &error);
    EXPECT_TRUE(key) << error.toStdString();
}

QString UpgradeFixture::publicKeyPath() const
{
    return folder.settingsPath(QString::fromUtf16(upgrade::kPublicKeyFileName));
}

QString UpgradeFixture::sign(const QString &folderWord, const QString &fileName,
                             const QString &stamp, const QByteArray &content) const
{
    return key->sign(folderWord, fileName, stamp, content);
}

qint64 UpgradeFixture::addRow(const QString &folderWord, const QString &fileName,
                              const QString &stamp, const QByteArray &content,
                              const std::optional<QString> &signature)
{
    // An unset signature is replaced by one made here; a set but null one becomes NULL below.
    const QString seal = signature.value_or(sign(folderWord, fileName, stamp, content));
    // The multi-argument arg fills all places in one pass, so a %1 inside a value stays text.
    // Content travels as hex: data becomes X'64617461'.
    testsupport::exec(store.connection(),
                      QStringLiteral("insert into A_系统升级(bb, wjj, wjm, wj, sig) values(%1, "
                                     "%2, %3, X'%4', %5)")
                          .arg(quoted(stamp), quoted(folderWord), quoted(fileName),
                               QString::fromLatin1(content.toHex()),
                               seal.isNull() ? QStringLiteral("NULL") : quoted(seal)));
    // last_insert_id belongs to a connection, so it must be asked on the one that inserted.
    return testsupport::scalar(store.connection(), QStringLiteral("select last_insert_id()"))
        .toLongLong();
}

QStringList UpgradeFixture::storeRows()
{
    return testsupport::rows(store.checker(),
                             QStringLiteral("select bb, wjj, wjm, id from A_系统升级 order by id"));
}

// An empty file gives an empty array, not nullopt.
std::optional<QByteArray> fileContent(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return std::nullopt;
    return file.readAll();
}

// Makes no folders, so the parent must exist. A failed ASSERT ends this helper, not the calling
// test.
void writeFile(const QString &path, const QByteArray &content)
{
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate)) << path.toStdString();
    file.write(content);
}

} // namespace upgradetest
