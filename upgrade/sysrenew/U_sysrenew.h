#pragma once

#include "platform/db/mariadbconnection.h"
#include "platform/db/query.h"

#include <QByteArray>
#include <QString>
#include <QWidget>

#include <functional>
#include <memory>
#include <optional>

class QProgressBar;
class QTimer;

namespace text {
class IniFile;
}

// The upgrade launcher's window: connects to the upgrade store, installs the
// stored files listed in sjsz/dqsj.dt into the program folder, records their
// stamps in sjsz/sysrenew.dt, starts waterhub and closes.
//
// A file is installed only when its signature verifies with sjsz/upgradekey.pub
// and its place lies inside the program folder; it is written under a temporary
// name and renamed into place, so a program is never left half-written.
class Tfrm_sysrenew : public QWidget
{
    Q_OBJECT

public:
    // Starts a program of the program folder by its stored name ("waterhub.exe").
    using ProgramStarter = std::function<bool(const QString &)>;

    // storeDatabase is only changed by tests, which keep their own copy of the store.
    explicit Tfrm_sysrenew(const QString &storeDatabase = QStringLiteral("varidaz_ar"),
                           QWidget *parent = nullptr);
    ~Tfrm_sysrenew() override;

    // Replaces the real start of a program (tests start nothing).
    void setProgramStarter(ProgramStarter starter) { m_startProgram = std::move(starter); }

    QProgressBar *ProBar;
    QTimer *Timer1;
    std::unique_ptr<db::MariaDbConnection> ado;
    db::Query pQuery;

    void FormCreate();
    void FormShow();
    void Timer1Timer();

protected:
    void showEvent(QShowEvent *event) override;

private:
    struct StoredFile
    {
        QString stamp;
        QString folder;
        QString fileName;
        QByteArray content;
        QString signature;
    };

    void buildComponents();
    void endRun();
    std::optional<StoredFile> fetchRow(qint64 id);
    void installFile(const StoredFile &file, text::IniFile &stamps);
    bool isLauncherFile(const QString &canonicalTarget) const;

    QString m_storeDatabase;
    bool m_shown = false;
    ProgramStarter m_startProgram;
    std::optional<QByteArray> m_publicKey;
};
