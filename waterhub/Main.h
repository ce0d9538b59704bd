#pragma once

#include "platform/db/mariadbconnection.h"
#include "platform/db/query.h"
#include "platform/os/modulelibrary.h"

#include <QMainWindow>
#include <QString>
#include <QStringList>

#include <map>
#include <memory>

class QFrame;
class QLabel;
class QLineEdit;
class QMenu;
class QTabWidget;
class QTimer;

// The start-up states through which the main window and its dialogs tell the
// program's entry what to do next; the spelling is the system's own.
namespace startstate {
inline constexpr char kConnected[] = "CONNETED";
inline constexpr char kDisconnected[] = "DISCONNETED";
inline constexpr char kSysClose[] = "SYSCLOSE";
inline constexpr char kAppRun[] = "APPRUN";
inline constexpr char kSystemUpgrade[] = "SYSTEMSJ";
} // namespace startstate

// The main window: the program's one connection, the menu bar built from the
// logged-in operator's rights, the tabs of the open modules and the connection probe.
// Creating it loads the skin and makes the first connection to the register database,
// leaving the start-up state for the program's entry.
class TMainFrm : public QMainWindow
{
    Q_OBJECT

public:
    TMainFrm();
    ~TMainFrm() override;

    QFrame *P_MenuBar;
    QTabWidget *MyPg;
    QLineEdit *et_sjk;
    QLabel *p_user;
    QLabel *p_connet;
    QTimer *tJclj;
    db::MariaDbConnection ADO;
    db::Query pQuery{&ADO};
    db::Query HtQuery{&ADO};

    QString startState() const { return m_startState; }
    void setStartState(const QString &state) { m_startState = state; }

    // Menu bar
    void BuildMenuBar();
    void RunMenuCommand(const QString &caption);
    void MenuLabelEnter(QLabel *label);
    void MenuLabelLeave(QLabel *label);
    void MenuLabelClick(QLabel *label);
    void MenuPopupClose();
    bool menuBarMode() const { return m_menuBarMode; }

    // Module host
    bool LoadModule(const QString &path);
    bool FindModuleTab(const QString &caption);
    // The paths of the library cache, in path order.
    QStringList loadedLibraries() const;

    // Connection probe
    void tJcljTimer();

protected:
    // FormShow: the menu bar is built once, when the window first appears.
    void showEvent(QShowEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void buildComponents();
    QWidget *buildWelcomePage();
    void buildStatusBar();
    void connectSignals();
    void FormCreate();

    void loadCurrentSkin();
    void changeSkin(const QString &skinFile);
    void addTopMenu(const QString &caption, const QString &labelName, const QString &popupName);
    void addMenuItems(QMenu *popup, const QString &topMenu);
    QMenu *popupOf(QLabel *label) const;
    void popUp(QLabel *label);
    void setHighlighted(QLabel *label, bool on);
    void clearHighlights();
    QLabel *menuLabelAt(const QPoint &globalPos) const;
    void openMenuModule(const QString &caption);

    QString m_startState;
    bool m_menuBarMode = false;
    bool m_menuBarBuilt = false;
    QLabel *m_welcomePicture = nullptr;
    QLabel *m_lastLabelLeft = nullptr;
    QMenu *m_openPopup = nullptr;
    std::map<QString, std::unique_ptr<os::ModuleLibrary>> m_libraries;
};
