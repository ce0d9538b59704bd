/*
 * Builds the main window around one database connection and turns the rows of a rights table into
 * menus whose commands change the skin, show a box or open a module library in a tab. The
 * constructor makes the widgets, connects the signals, then applies the skin and tries the first
 * connection, leaving the outcome in the start state. The menus are built at the first show from
 * the operator name in p_user, so that label must be filled before the window appears. Menu
 * queries share pQuery, while the timer's probe uses HtQuery on the same connection. Mouse events
 * on menu labels and popups arrive through eventFilter, which moves the highlight and switches
 * popups.
 */
#include "waterhub/Main.h"

#include "waterhub/U_about.h"
#include "waterhub/artwork.h"

#include "runtime/U_subsoft.h"
#include "runtime/moduleform.h"
#include "runtime/rightslist.h"
#include "runtime/servererrors.h"

#include "platform/os/programfolder.h"
#include "platform/text/gbk.h"
#include "platform/ui/dialogs.h"
#include "platform/ui/skin.h"

#include <QApplication>
#include <QFile>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMouseEvent>
#include <QPointer>
#include <QStatusBar>
#include <QTabWidget>
#include <QTimer>
#include <QVBoxLayout>

#include <optional>
#include <vector>

namespace {

const QString kProductTitle = ui::systemCaption();
const QString kVersion = QStringLiteral("V1.0");
const QString kRegisterDatabase = QStringLiteral("zls_ts_0");
const QString kDefaultSkin = QStringLiteral("jszy.skn");
const QString kConnectionFine = QStringLiteral("连接服务器正常");
const QString kConnectionLost = QStringLiteral("网络连接已断");
const QString kProbeStatement = probeStatement();
// In milliseconds, as QTimer takes it: one probe about every 30 seconds.
constexpr int kProbeInterval = 30000;
constexpr int kMenuBarHeight = 33;
constexpr int kMenuLabelWidth = 80;

using ShowMdiFormFunction = void (*)(db::Connection *, QWidget *, const char *);
using GetDescribeFunction = char *(*)(char *, int);

// Tells RunMenuCommand whether a caption is a skin choice: "金属时代" gives jsst.skn, while "关于程序"
// matches no row and gives nullopt, so the later branches get their turn. The comparison is exact.
std::optional<QString> skinFileOf(const QString &caption)
{
    static const std::pair<QString, QString> skins[] = {
        {QStringLiteral("蔚蓝天空"), QStringLiteral("wltk.skn")},
        {QStringLiteral("青砖灰瓦"), QStringLiteral("jszy.skn")},
        {QStringLiteral("金属时代"), QStringLiteral("jsst.skn")},
        {QStringLiteral("淡定一刻"), QStringLiteral("ddyk.skn")},
    };
    for (const auto &[skinCaption, file] : skins) {
        if (caption == skinCaption)
            return file;
    }
    return std::nullopt;
}

// Returns false both when the name cannot be scrambled, in which case skin.dt is not touched, and
// when the write fails. The file name is stored without a folder; readers add the settings path.
bool writeSkinSetting(const QString &skinFile)
{
    const auto line = ScrambleText(skinFile);
    return line && writeScrambledLines(os::settingsPath(QStringLiteral("skin.dt")), {*line});
}

} // namespace

// FormCreate comes last because it writes to et_sjk and connects. The status bar must exist before
// connectSignals, whose server-state handler writes to p_connet.
TMainFrm::TMainFrm()
{
    buildComponents();
    buildStatusBar();
    connectSignals();
    FormCreate();
}

// Left to the QWidget base destructor, the tab pages would be deleted after the members ADO and
// m_libraries were gone. Deleting them here keeps the connection and the module libraries alive
// while the forms are destroyed.
TMainFrm::~TMainFrm()
{
    // The module forms hold the connection; they go before it does.
    delete centralWidget();
}

void TMainFrm::buildComponents()
{
    artwork::decodeAhead();
    setObjectName(QStringLiteral("MainFrm"));
    setWindowTitle(kProductTitle);
    auto *central = new QWidget(this);
    auto *layout = new QVBoxLayout(central);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);

    P_MenuBar = new QFrame(central);
    P_MenuBar->setObjectName(QStringLiteral("P_MenuBar"));
    P_MenuBar->setFrameShape(QFrame::StyledPanel);
    P_MenuBar->setFixedHeight(kMenuBarHeight);
    auto *labels = new QHBoxLayout(P_MenuBar);
    labels->setContentsMargins(0, 0, 0, 0);
    labels->setSpacing(0);
    // Labels are later inserted at index 0, so this stretch stays at the right end and keeps them
    // packed to the left.
    labels->addStretch(1);

    MyPg = new QTabWidget(central);
    MyPg->setObjectName(QStringLiteral("MyPg"));
    MyPg->addTab(buildWelcomePage(), QStringLiteral("欢迎使用"));

    layout->addWidget(P_MenuBar);
    layout->addWidget(MyPg, 1);
    setCentralWidget(central);

    // Set up but not started: the login starts it once an operator is accepted, so no probe
    // interrupts the login.
    tJclj = new QTimer(this);
    tJclj->setObjectName(QStringLiteral("tJclj"));
    tJclj->setInterval(kProbeInterval);
}

// The page has no parent here; addTab hands it to the tab widget. The picture label stays empty
// until the first showEvent fills it.
QWidget *TMainFrm::buildWelcomePage()
{
    auto *page = new QWidget;
    auto *layout = new QVBoxLayout(page);
    layout->setContentsMargins(0, 0, 0, 0);
    m_welcomePicture = new QLabel(page);
    m_welcomePicture->setObjectName(QStringLiteral("welcomePicture"));
    // The picture follows the size of the page. The explicit minimum of 1 by 1 overrides the
    // label's own minimum, which would otherwise be the picture's size and stop the window from
    // shrinking.
    m_welcomePicture->setScaledContents(true);
    m_welcomePicture->setMinimumSize(1, 1);
    layout->addWidget(m_welcomePicture);

    // Never shown: it carries the name of the current database. FormCreate puts the register here,
    // the login replaces it with the chosen set, and the probe reconnects to whatever it holds.
    et_sjk = new QLineEdit(page);
    et_sjk->setObjectName(QStringLiteral("et_sjk"));
    et_sjk->hide();
    return page;
}

void TMainFrm::buildStatusBar()
{
    QStatusBar *bar = statusBar();
    // Returns the label so that callers can widen it or keep it; fixed captions pass no name and
    // get an empty object name.
    auto addPanel = [bar](const QString &text, const QString &name = {}) {
        auto *panel = new QLabel(text, bar);
        panel->setObjectName(name);
        panel->setMinimumWidth(60);
        bar->addWidget(panel);
        return panel;
    };
    addPanel(kProductTitle + u' ' + kVersion)->setMinimumWidth(200);
    addPanel(QStringLiteral("当前用户："));
    // More than a display: its text is the operator name used for menu rights, for LogAndRun and
    // for the modules. It is empty until the login sets it.
    p_user = addPanel(QString(), QStringLiteral("p_user"));
    p_user->setMinimumWidth(120);
    addPanel(QStringLiteral("连接状态："));
    p_connet = addPanel(QString(), QStringLiteral("p_connet"));
    p_connet->setMinimumWidth(120);
}

void TMainFrm::connectSignals()
{
    connect(tJclj, &QTimer::timeout, this, &TMainFrm::tJcljTimer);
    // Every statement of the program and of its modules tells whether the server
    // answered: a lost connection shows here at once, not only at the next probe.
    followServerState(this, [this](bool answered) {
        p_connet->setText(answered ? kConnectionFine : kConnectionLost);
    });
}

void TMainFrm::FormCreate()
{
    // Leaves one of three start states: connected; disconnected when the user answers yes to
    // setting up the server; system close for any other answer. The window does not act on the
    // state itself.
    m_menuBarMode = false;
    et_sjk->setText(kRegisterDatabase);
    loadCurrentSkin();
    QFile settings(os::settingsPath(QStringLiteral("dlinfo.dt")));
    // Creates an empty file only when there is none; opening an existing one for writing would
    // truncate it.
    if (!settings.exists() && settings.open(QIODevice::WriteOnly))
        settings.close();
    if (ConnectDatabase(&ADO, et_sjk->text())) {
        setStartState(QLatin1String(startstate::kConnected));
        return;
    }
    const int answer = ShowTipBox(QStringLiteral("连接服务器失败，是否需要进行连接服务器设置？点击[是]按钮"
                                                 "进行设置,点击[否]按钮系统退出."),
                                  ui::MbYesNo);
    setStartState(QLatin1String(answer == ui::IdYes ? startstate::kDisconnected
                                                    : startstate::kSysClose));
}

// A missing, empty or unreadable skin setting, or a skin file that cannot be loaded,
// falls back to the default skin and rewrites skin.dt: one bad file must not keep
// the program (and every module, which reads the same setting) from starting.
void TMainFrm::loadCurrentSkin()
{
    const QList<QByteArray> lines = readScrambledLines(os::settingsPath(QStringLiteral("skin.dt")));
    const QString skin = lines.isEmpty() ? QString() : UnscrambleText(lines.first());
    if (!skin.isEmpty() && ui::applySkinFile(this, os::settingsPath(skin)))
        return;
    // Written before the default skin is tried, so skin.dt names the default even if that file
    // fails to load too.
    writeSkinSetting(kDefaultSkin);
    if (!ui::applySkinFile(this, os::settingsPath(kDefaultSkin)))
        ui::showErrorBox(QStringLiteral("无法打开皮肤文件 %1").arg(kDefaultSkin));
}

// Applies first and saves afterwards, so a skin that cannot be loaded is not recorded. If only the
// saving fails, the new skin stays on for this run.
void TMainFrm::changeSkin(const QString &skinFile)
{
    if (!ui::applySkinFile(this, os::settingsPath(skinFile))) {
        ui::showErrorBox(QStringLiteral("无法打开皮肤文件 %1").arg(skinFile));
        return;
    }
    if (!writeSkinSetting(skinFile))
        ui::showErrorBox(QStringLiteral("无法保存皮肤设置 skin.dt"));
}

void TMainFrm::showEvent(QShowEvent *event)
{
    QMainWindow::showEvent(event);
    // A window can be shown many times; a null pixmap marks the first.
    if (m_welcomePicture->pixmap().isNull())
        m_welcomePicture->setPixmap(artwork::welcomePicture());
    if (m_menuBarBuilt)
        return;
    // Set before the build, so a build that fails halfway is not repeated at the next show, which
    // would add the finished labels a second time.
    m_menuBarBuilt = true;
    ModuleForm::guarded([this] { BuildMenuBar(); });
}

// --- Menu bar --------------------------------------------------------------------

void TMainFrm::BuildMenuBar()
{
    // One top menu as read from the table. The two names become object names, and popupOf finds
    // the popup by deriving its name from the label's.
    struct TopMenu
    {
        QString caption;
        QString labelName;
        QString popupName;
    };
    const QString operatorName = p_user->text();
    // The table has a row per menu item, so the grouping reduces it to one row per top menu. With
    // places 3, 2, 1 arriving in that order and each label inserted at the left, the bar reads 1,
    // 2, 3.
    LogAndRun(operatorName, pQuery,
              QStringLiteral("select 主菜单, 主序号, MenuName, PopName from A_菜单权限 where ")
                  + rights::holdsCondition(operatorName)
                  + QStringLiteral(" group by 主菜单, 主序号, MenuName, PopName order by 主序号 desc"),
              true);
    // pQuery serves the item queries too, so the top menus are read first.
    std::vector<TopMenu> menus;
    for (pQuery.first(); !pQuery.eof(); pQuery.next())
        menus.push_back({pQuery.fieldByName(QStringLiteral("主菜单")).asString(),
                         pQuery.fieldByName(QStringLiteral("MenuName")).asString(),
                         pQuery.fieldByName(QStringLiteral("PopName")).asString()});
    for (const TopMenu &menu : menus)
        addTopMenu(menu.caption, menu.labelName, menu.popupName);
}

void TMainFrm::addTopMenu(const QString &caption, const QString &labelName,
                          const QString &popupName)
{
    auto *label = new QLabel(caption, P_MenuBar);
    label->setObjectName(labelName);
    label->setFixedWidth(kMenuLabelWidth);
    label->setAlignment(Qt::AlignCenter);
    // Label and popup both report to eventFilter: the label for enter, leave and click, the popup
    // for mouse moves made while it is open.
    label->installEventFilter(this);
    setHighlighted(label, false);
    // Each label goes to the left edge: the menus arrive by descending place.
    static_cast<QHBoxLayout *>(P_MenuBar->layout())->insertWidget(0, label);

    auto *popup = new QMenu(this);
    popup->setObjectName(popupName);
    // Keeps separators as the table lists them; by default QMenu hides those at either end and
    // merges neighbours.
    popup->setSeparatorsCollapsible(false);
    popup->installEventFilter(this);
    connect(popup, &QMenu::aboutToHide, this, &TMainFrm::MenuPopupClose);
    addMenuItems(popup, caption);
}

void TMainFrm::addMenuItems(QMenu *popup, const QString &topMenu)
{
    const QString operatorName = p_user->text();
    LogAndRun(operatorName, pQuery,
              QStringLiteral("select 子菜单 from A_菜单权限 where 主菜单=") + quoted(topMenu)
                  + QStringLiteral(" and ") + rights::holdsCondition(operatorName)
                  + QStringLiteral(" order by 子序号"),
              true);
    // Reuses pQuery, so the caller must not be in the middle of its own rows. A caption of "-"
    // becomes a separator without a command.
    for (pQuery.first(); !pQuery.eof(); pQuery.next()) {
        const QString caption = pQuery.field(0).asString();
        if (caption == QLatin1String("-")) {
            popup->addSeparator();
            continue;
        }
        QAction *item = popup->addAction(caption);
        // The caption is captured by value because it outlives this loop; it is also the sole key
        // by which RunMenuCommand tells commands apart.
        connect(item, &QAction::triggered, this,
                [this, caption] { ModuleForm::guarded([&] { RunMenuCommand(caption); }); });
    }
}

QMenu *TMainFrm::popupOf(QLabel *label) const
{
    // A label named labA belongs to the popup menuA. Case is ignored and each "lab" in the name is
    // replaced. The result is null when no popup of the window bears that name.
    QString name = label->objectName();
    name.replace(QStringLiteral("lab"), QStringLiteral("menu"), Qt::CaseInsensitive);
    return findChild<QMenu *>(name, Qt::FindDirectChildrenOnly);
}

void TMainFrm::popUp(QLabel *label)
{
    QMenu *popup = popupOf(label);
    if (!popup)
        return;
    // Hiding the old popup emits aboutToHide, which runs MenuPopupClose and puts out the labels.
    // m_openPopup is not cleared on closing, hence the visibility test.
    if (m_openPopup && m_openPopup != popup && m_openPopup->isVisible())
        m_openPopup->hide();
    m_openPopup = popup;
    if (!popup->isVisible())
        PopupBelow(popup, label);
}

// Labels let the panel show through; a highlighted one is drawn opaque.
void TMainFrm::setHighlighted(QLabel *label, bool on)
{
    // This property is the record of which labels are lit; clearHighlights reads it rather than
    // the style sheet.
    label->setProperty("highlighted", on);
    label->setStyleSheet(on ? QStringLiteral("background-color: palette(highlight);"
                                             "color: palette(highlighted-text);")
                            : QStringLiteral("background: transparent;"));
}

QLabel *TMainFrm::menuLabelAt(const QPoint &globalPos) const
{
    // Gives null outside the bar and on its empty stretch, where there is no child widget.
    QWidget *child = P_MenuBar->childAt(P_MenuBar->mapFromGlobal(globalPos));
    auto *label = qobject_cast<QLabel *>(child);
    return label && label->parentWidget() == P_MenuBar ? label : nullptr;
}

// One label at most is lit: while a popup holds the mouse the label left gets no
// Leave of its own, so lighting another puts the rest out.
void TMainFrm::MenuLabelEnter(QLabel *label)
{
    // Must come before the highlighting: switching popups clears all labels, and would put out the
    // new one if it were already lit.
    if (m_menuBarMode)
        popUp(label);
    clearHighlights();
    setHighlighted(label, true);
}

// A label stays lit after the pointer leaves only as the caption of its open popup.
void TMainFrm::MenuLabelLeave(QLabel *label)
{
    // Recorded even when the label stays lit, so that MenuPopupClose can put it out later.
    m_lastLabelLeft = label;
    const QMenu *popup = popupOf(label);
    if (!m_menuBarMode || !popup || !popup->isVisible())
        setHighlighted(label, false);
}

void TMainFrm::MenuLabelClick(QLabel *label)
{
    // From now on merely entering a label opens its popup. The mode ends when a menu command runs,
    // not when a popup closes.
    m_menuBarMode = true;
    popUp(label);
}

// Besides the last label left, any label lit while the popup held the mouse goes out.
void TMainFrm::MenuPopupClose()
{
    if (m_lastLabelLeft)
        setHighlighted(m_lastLabelLeft, false);
    clearHighlights();
}

void TMainFrm::clearHighlights()
{
    for (QLabel *label : P_MenuBar->findChildren<QLabel *>(Qt::FindDirectChildrenOnly)) {
        if (label->property("highlighted").toBool())
            setHighlighted(label, false);
    }
}

bool TMainFrm::eventFilter(QObject *watched, QEvent *event)
{
    if (auto *label = qobject_cast<QLabel *>(watched);
        label && label->parentWidget() == P_MenuBar) {
        switch (event->type()) {
        case QEvent::Enter:
            MenuLabelEnter(label);
            break;
        case QEvent::Leave:
            MenuLabelLeave(label);
            break;
        case QEvent::MouseButtonPress:
            // A left press is consumed here; other buttons, like enter and leave, pass on to the
            // default handling.
            if (static_cast<QMouseEvent *>(event)->button() == Qt::LeftButton) {
                MenuLabelClick(label);
                return true;
            }
            break;
        default:
            break;
        }
    } else if (auto *popup = qobject_cast<QMenu *>(watched);
               popup && m_menuBarMode && event->type() == QEvent::MouseMove) {
        // An open popup holds the mouse, so the labels see no Enter of their own while
        // it is up; moving onto another label still switches menus, as a menu bar does.
        const QPoint position = static_cast<QMouseEvent *>(event)->globalPosition().toPoint();
        QLabel *label = menuLabelAt(position);
        // Over its own label or away from the bar the popup keeps the event, so its items still
        // follow the mouse. Over another label the move is consumed, as this popup is being
        // replaced.
        if (label && popupOf(label) != popup) {
            MenuLabelEnter(label);
            return true;
        }
    }
    return QMainWindow::eventFilter(watched, event);
}

void TMainFrm::RunMenuCommand(const QString &caption)
{
    // Captions are tested in a fixed order, and one that matches no built-in command is looked up
    // as a module. A table entry named like a skin therefore changes the skin.
    m_menuBarMode = false;
    if (caption == QStringLiteral("退出系统")) {
        close();
    } else if (const auto skin = skinFileOf(caption)) {
        changeSkin(*skin);
    } else if (caption == QStringLiteral("关于程序")) {
        Tfrm_about about(this);
        about.exec();
    } else if (caption == QStringLiteral("帮助主题")) {
        ShowTipBox(QStringLiteral("本系统没有提供帮助文件。"), ui::MbOk);
    } else {
        openMenuModule(caption);
    }
}

void TMainFrm::openMenuModule(const QString &caption)
{
    LogAndRun(p_user->text(), pQuery,
              QStringLiteral("SELECT filename FROM  A_菜单权限 where 子菜单 =") + quoted(caption),
              true);
    // If several rows share the caption, the first one returned decides; if there is none, the
    // file name stays empty.
    pQuery.first();
    const QString filename =
        pQuery.eof() ? QString() : pQuery.fieldByName(QStringLiteral("filename")).asString();
    // A stored path is confined to the program folder; one leaving it opens nothing.
    if (const auto path = os::mapProgramPath(filename))
        LoadModule(*path);
}

// --- Module host -------------------------------------------------------------------

bool TMainFrm::LoadModule(const QString &path)
{
    // False means an empty path or a library that failed to load. A library without the needed
    // exports, or one whose tab is already open, still gives true.
    if (path.isEmpty())
        return false;
    // loaded owns a library opened by this call until it enters the cache, and stays null when the
    // cache already had it; library points to whichever is in use.
    std::unique_ptr<os::ModuleLibrary> loaded;
    os::ModuleLibrary *library = nullptr;
    if (const auto cached = m_libraries.find(path); cached != m_libraries.end()) {
        library = cached->second.get();
    } else {
        loaded = std::make_unique<os::ModuleLibrary>();
        if (!loaded->load(path))
            return false;
        library = loaded.get();
    }
    const auto showMdiForm =
        reinterpret_cast<ShowMdiFormFunction>(library->symbol("ShowMDIForm"));
    const auto getDescribe = reinterpret_cast<GetDescribeFunction>(library->symbol("GetDescribe"));
    // Both exports are required. Erasing removes a cached library; for a fresh one it finds
    // nothing, and loaded releases it on return.
    if (!showMdiForm || !getDescribe) {
        library->unload();
        m_libraries.erase(path);
        return true;
    }
    // The zeroed buffer is one byte longer than the length passed on: a description filling all 99
    // bytes still ends at the zero in buffer[99].
    char buffer[100] = {};
    getDescribe(buffer, 99);
    const QString caption = text::fromGbkLossy(QByteArray(buffer));
    // The caption identifies an open module: a tab with the same text is brought forward and no
    // second form is made.
    if (!FindModuleTab(caption)) {
        // The module may destroy its sheet while showing the form; the QPointer then turns null
        // and the tab is not selected.
        QPointer<QWidget> sheet = new QWidget;
        MyPg->addTab(sheet, caption);
        // Kept in a named variable because the module receives a bare pointer into it, valid while
        // this array lives.
        const QByteArray operatorName = text::toGbkLossy(p_user->text());
        showMdiForm(&ADO, sheet, operatorName.constData());
        if (sheet)
            MyPg->setCurrentWidget(sheet);
    }
    // The cache keeps the library loaded after this call, since the form in the tab runs its code.
    if (loaded)
        m_libraries.emplace(path, std::move(loaded));
    return true;
}

bool TMainFrm::FindModuleTab(const QString &caption)
{
    // Selects the tab it finds as well as reporting it. The welcome page is searched too.
    for (int i = 0; i < MyPg->count(); ++i) {
        if (MyPg->tabText(i) == caption) {
            MyPg->setCurrentIndex(i);
            return true;
        }
    }
    return false;
}

QStringList TMainFrm::loadedLibraries() const
{
    QStringList paths;
    for (const auto &entry : m_libraries)
        paths << entry.first;
    return paths;
}

// --- Connection probe --------------------------------------------------------------

void TMainFrm::tJcljTimer()
{
    // Stopped for the whole round, because the boxes below run their own event loop, in which
    // another timeout could start a second probe. Paths that want further probes start it again.
    tJclj->stop();
    // A box still open (often a module's report of this same lost connection) is
    // answered first: the question must not stand on top of it, and a probe of a hung
    // server behind it would freeze the window once more. The next round probes.
    if (QApplication::activeModalWidget()) {
        tJclj->start();
        return;
    }
    try {
        LogAndRun(p_user->text(), HtQuery, kProbeStatement, true);
        p_connet->setText(kConnectionFine);
        tJclj->start();
        return;
    } catch (const std::exception &) {
        // Any failure counts as a lost connection; the driver's text is not shown.
    }
    p_connet->setText(kConnectionLost);
    // Any answer but yes leaves the timer stopped, so the question does not come back every 30
    // seconds.
    if (ShowTipBox(QStringLiteral("网络连接已经断开，是否继续连接网络？"), ui::MbYesNo) != ui::IdYes)
        return;
    // Reconnects to the database named in et_sjk, so the operator stays in the account set chosen
    // at login. A failed attempt closes the window.
    if (ConnectDatabase(&ADO, et_sjk->text())) {
        tJclj->start();
        return;
    }
    ShowTipBox(QStringLiteral("检查网络连接是否正常，连接服务器失败,系统将退出！"), ui::MbOk);
    close();
}
