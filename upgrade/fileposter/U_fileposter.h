#pragma once

#include "platform/db/mariadbconnection.h"
#include "platform/db/query.h"

#include <QString>
#include <QWidget>

#include <memory>

class QLineEdit;
class QPushButton;
class QToolButton;

namespace upgrade {
class SigningKey;
}

// The uploader: puts a program file, signed with the administrator's key, into the
// upgrade store under a folder word and a file name, or empties the store.
class Tfrm_scwj : public QWidget
{
    Q_OBJECT

public:
    // storeDatabase is only changed by tests, which keep their own copy of the store.
    explicit Tfrm_scwj(const QString &storeDatabase = QStringLiteral("varidaz_ar"),
                       QWidget *parent = nullptr);
    ~Tfrm_scwj() override;

    QLineEdit *Et_A;
    QLineEdit *Et_B;
    QLineEdit *Et_C;
    QToolButton *SpeedButton1;
    QPushButton *Button1;
    QPushButton *BitBtn2;
    QPushButton *BitBtn1;
    std::unique_ptr<db::MariaDbConnection> pAdo;
    db::Query pQuery;

    void FormCreate();
    void Button1Click();
    void SpeedButton1Click();
    void BitBtn1Click();
    void BitBtn2Click();

    // Lowers the largest batch the uploader sends below what the server and the
    // client allow (tests, which cannot change the server's limit).
    void limitPacketSize(qint64 bytes) { m_packetLimit = bytes; }

private:
    void buildComponents();
    void connectSignals();
    void requireLogin() const;
    bool placeAccepted(const QString &folder, const QString &fileName);
    void requireRoomFor(qint64 batchSize, const QString &path);
    void sendUpload(const QByteArray &batch);
    const upgrade::SigningKey *signingKey();

    QString m_storeDatabase;
    std::unique_ptr<upgrade::SigningKey> m_signingKey;
    qint64 m_packetLimit = 0;
};
