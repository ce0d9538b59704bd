#pragma once

// What the launcher and uploader tests share: a private copy of the upgrade store
// (a throw-away database holding a table made like the real one, so emptying it
// disturbs no other test), a program folder with the server settings and the
// public key, and the administrator's private key.

#include "upgrade/signing/upgradesigning.h"

#include "tests/support/testsupport.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <optional>
#include <ostream>

namespace upgradetest {

class UpgradeFixture : public ::testing::Test
{
protected:
    UpgradeFixture();

    QString secretKeyPath() const { return m_keys.path() + QStringLiteral("/upload.key"); }
    QString publicKeyPath() const;

    // Inserts a row as an uploader would; signature defaults to one over the row's
    // own fields. Returns its id.
    qint64 addRow(const QString &folderWord, const QString &fileName, const QString &stamp,
                  const QByteArray &content,
                  const std::optional<QString> &signature = std::nullopt);
    QString sign(const QString &folderWord, const QString &fileName, const QString &stamp,
                 const QByteArray &content) const;
    // bb|wjj|wjm|id of every row, in id order.
    QStringList storeRows();

    testsupport::ProgramFolder folder;
    testsupport::DialogResponder responder;
    testsupport::TestDatabase store{false};
    std::unique_ptr<upgrade::SigningKey> key;

private:
    QTemporaryDir m_keys;
};

// Text of a file, or nullopt when there is none.
std::optional<QByteArray> fileContent(const QString &path);
void writeFile(const QString &path, const QByteArray &content);

} // namespace upgradetest
