#include "waterhub/Xtdl.h"

#include "waterhub/Main.h"
#include "waterhub/accountset/U_creatdb.h"
#include "waterhub/accountset/accountset.h"
#include "waterhub/artwork.h"
#include "waterhub/picklist.h"
#include "waterhub/placement.h"

#include "runtime/U_subsoft.h"
#include "runtime/indexes.h"
#include "runtime/moduleform.h"
#include "runtime/servererrors.h"

#include "platform/db/dberror.h"
#include "platform/ui/dialogs.h"

#include <QDate>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalBlocker>
#include <QTimer>

namespace {

constexpr int kWidth = 890;
constexpr int kHeight = 553;
constexpr int kPasswordLength = 20;

template <typename Handler>
auto guardedHandler(Txtdlfrm *form, Handler handler)
{
    return [form, handler] { ModuleForm::guarded([&] { (form->*handler)(); }); };
}

} // namespace

Txtdlfrm::Txtdlfrm(TMainFrm *mainFrm)
    : QDialog(mainFrm), pQuery(&mainFrm->ADO), m_mainFrm(mainFrm)
{
    buildComponents();
    layOutComponents();
    connectSignals();
    ModuleForm::guarded([this] { FormCreate(); });
}

void Txtdlfrm::buildComponents()
{
    setObjectName(QStringLiteral("xtdlfrm"));
    setWindowTitle(QStringLiteral("登陆"));
    setWindowFlags(Qt::Dialog | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint);
    // The captions stand on the light panel of the background picture, which is the
    // same in every skin: they keep a dark text of their own (a dark skin's light text
    // would vanish there).
    setStyleSheet(m_mainFrm->styleSheet()
                  + QStringLiteral("\nQLabel { background: transparent; color: #1b3553; }"));

    m_background = new QLabel(this);
    m_background->setPixmap(artwork::loginPicture());
    m_background->setScaledContents(true);

    c_sjk = new PickList(this);
    c_sjk->setObjectName(QStringLiteral("c_sjk"));
    c_user = new PickList(this);
    c_user->setObjectName(QStringLiteral("c_user"));
    e_pswd = new QLineEdit(this);
    e_pswd->setObjectName(QStringLiteral("e_pswd"));
    e_pswd->setEchoMode(QLineEdit::Password);
    e_pswd->setMaxLength(kPasswordLength);

    bsSkinButton1 = new QPushButton(QStringLiteral("创建账套"), this);
    bsSkinButton1->setObjectName(QStringLiteral("bsSkinButton1"));
    bt_dl = new QPushButton(QStringLiteral("登陆"), this);
    bt_dl->setObjectName(QStringLiteral("bt_dl"));
    bsSkinButton2 = new QPushButton(QStringLiteral("取消"), this);
    bsSkinButton2->setObjectName(QStringLiteral("bsSkinButton2"));
    // Enter in the password runs the login itself; no button may catch it as default.
    for (QPushButton *button : {bsSkinButton1, bt_dl, bsSkinButton2})
        button->setAutoDefault(false);
}

void Txtdlfrm::layOutComponents()
{
    setFixedSize(kWidth, kHeight);
    m_background->setGeometry(0, 0, kWidth, kHeight);
    const struct
    {
        const char16_t *caption;
        QWidget *field;
    } rows[] = {{u"登陆账套：", c_sjk}, {u"登陆用户：", c_user}, {u"登陆密码：", e_pswd}};
    int top = 190;
    for (const auto &row : rows) {
        auto *caption = new QLabel(QString::fromUtf16(row.caption), this);
        caption->setGeometry(525, top, 85, 28);
        row.field->setGeometry(610, top, 210, 28);
        top += 46;
    }
    bsSkinButton1->setGeometry(525, 350, 90, 30);
    bt_dl->setGeometry(628, 350, 90, 30);
    bsSkinButton2->setGeometry(731, 350, 90, 30);
}

void Txtdlfrm::connectSignals()
{
    connect(c_sjk, &PickList::picked, this, guardedHandler(this, &Txtdlfrm::c_sjkCloseUp));
    connect(c_user, &PickList::picked, this, guardedHandler(this, &Txtdlfrm::c_userCloseUp));
    connect(bt_dl, &QPushButton::clicked, this, guardedHandler(this, &Txtdlfrm::bt_dlClick));
    connect(e_pswd, &QLineEdit::returnPressed, this, guardedHandler(this, &Txtdlfrm::bt_dlClick));
    connect(bsSkinButton1, &QPushButton::clicked, this,
            guardedHandler(this, &Txtdlfrm::bsSkinButton1Click));
    connect(bsSkinButton2, &QPushButton::clicked, this,
            guardedHandler(this, &Txtdlfrm::bsSkinButton2Click));
}

void Txtdlfrm::FormCreate()
{
    clearPick();
    RunSql(pQuery, QStringLiteral("SELECT 账套名称 FROM a_ztmc order by ID"), true);
    for (pQuery.first(); !pQuery.eof(); pQuery.next())
        c_sjk->addItem(pQuery.field(0).asString());
    c_sjk->setCurrentIndex(-1);
}

void Txtdlfrm::setVisible(bool visible)
{
    if (visible && !isVisible())
        centreOnScreen(this);
    QDialog::setVisible(visible);
}

void Txtdlfrm::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    c_sjk->setFocus();
}

void Txtdlfrm::clearPick()
{
    m_pickedOperator.clear();
    m_storedPassword.clear();
}

void Txtdlfrm::c_sjkCloseUp()
{
    const int index = c_sjk->currentIndex();
    if (index < 0)
        return;
    RunSql(pQuery,
           QStringLiteral("select 数据库 from zls_ts_0.a_ztmc where 账套名称=")
               + quoted(c_sjk->itemText(index)),
           true);
    pQuery.first();
    const QString database =
        pQuery.eof() ? QString() : pQuery.fieldByName(QStringLiteral("数据库")).asString();
    m_mainFrm->et_sjk->setText(database);
    m_openedSet.clear();
    // A failed switch shows itself through the operator query that follows.
    const bool switched = ConnectDatabase(&m_mainFrm->ADO, database);
    c_user->clear();
    clearPick();
    try {
        LogAndRun(QString(), pQuery, QStringLiteral("select 用户名 from B_操作用户 order by 序号"),
                  true);
    } catch (const db::DbError &) {
        // Back to the register, or the connection would keep the unreachable set's
        // settings and every later choice of this login would fail as well.
        if (!switched) {
            m_mainFrm->et_sjk->setText(QStringLiteral("zls_ts_0"));
            ConnectDatabase(&m_mainFrm->ADO, QStringLiteral("zls_ts_0"));
        }
        throw;
    }
    for (pQuery.first(); !pQuery.eof(); pQuery.next())
        c_user->addItem(pQuery.field(0).asString());
    c_user->setCurrentIndex(-1);
    m_openedSet = c_sjk->itemText(index);
}

void Txtdlfrm::c_userCloseUp()
{
    const int index = c_user->currentIndex();
    if (index < 0)
        return;
    // The pick stands only once its stored password is read: a failed read must not
    // leave the new name paired with the previous operator's password.
    clearPick();
    const QString name = c_user->itemText(index);
    LogAndRun(QString(), pQuery,
              QStringLiteral("select 密码 from B_操作用户 where 用户名=") + quoted(name)
                  + QStringLiteral(" "),
              true);
    pQuery.first();
    m_storedPassword =
        pQuery.eof() ? QString() : pQuery.fieldByName(QStringLiteral("密码")).asString();
    m_pickedOperator = name;
}

void Txtdlfrm::bt_dlClick()
{
    takeTypedOperator();
    // Typing into the edit part changes the text but not the set: the operator would
    // land in other books than the ones named on the screen.
    if (!m_pickedOperator.isEmpty() && c_sjk->currentText().trimmed() != m_openedSet) {
        ShowTipBox(QStringLiteral("请从列表中选择登陆账套！"), ui::MbOk);
        showOpenedSet();
        e_pswd->clear();
        return;
    }
    const QString typed = e_pswd->text().trimmed();
    if (typed.isEmpty() || m_pickedOperator.isEmpty()
        || !CheckPassword(typed, m_storedPassword)) {
        ShowTipBox(QStringLiteral("对不起，你输入的密码不正确，请重新输入！"), ui::MbOk);
        e_pswd->clear();
        return;
    }
    ensureYearJournal();
    m_mainFrm->p_user->setText(m_pickedOperator);
    m_mainFrm->setStartState(QLatin1String(startstate::kAppRun));
    m_mainFrm->tJclj->start();
    m_mainFrm->p_connet->setText(QStringLiteral("连接服务器正常"));
    accept();
}

// A name typed in full that is one of the listed operators is that operator, as if
// picked: the box shows it, so the password is checked against it. Any other text
// stands for nobody and leaves the pick as it was.
void Txtdlfrm::takeTypedOperator()
{
    const QString typed = c_user->currentText().trimmed();
    if (typed.isEmpty() || typed == m_pickedOperator)
        return;
    const int index = c_user->findText(typed, Qt::MatchExactly | Qt::MatchCaseSensitive);
    if (index < 0)
        return;
    {
        const QSignalBlocker blocker(c_user);
        c_user->setCurrentIndex(index);
    }
    c_userCloseUp();
}

// The receipt journal of a year is made by the first login of that year, and the
// indexes an account set of an older version lacks by the first login after the
// upgrade. Without them only the counter is hindered or the lists are slow, so a
// failure is shown and the login goes on.
void Txtdlfrm::ensureYearJournal()
{
    try {
        accountset::ensureYearJournal(pQuery, m_mainFrm->et_sjk->text(),
                                      QDate::currentDate().year());
        schema::ensureIndexes(pQuery, m_mainFrm->et_sjk->text());
        schema::ensureWidePlanColumns(pQuery, m_mainFrm->et_sjk->text());
    } catch (const db::DbError &error) {
        ui::showErrorBox(serverErrorMessage(error));
    }
}

void Txtdlfrm::bsSkinButton1Click()
{
    hide();
    {
        Tfrm_creatdb creation(&m_mainFrm->ADO, c_sjk, this);
        creation.exec();
    }
    // The creation refills the list, which leaves its first set showing; the
    // connection is still on the set picked before.
    showOpenedSet();
    show();
}

void Txtdlfrm::showOpenedSet()
{
    const QSignalBlocker blocker(c_sjk);
    const int shown = c_sjk->findText(m_openedSet, Qt::MatchExactly | Qt::MatchCaseSensitive);
    c_sjk->setCurrentIndex(shown);
    c_sjk->setEditText(m_openedSet);
}

void Txtdlfrm::bsSkinButton2Click()
{
    reject();
}
