/*
 * Builds a small form in code and replaces the password stored for the operator named in
 * OperatorName. The constructor creates and connects the widgets, and openModule() fills in the
 * name afterwards. bt_xgClick() refuses an empty new password, compares the old one with the
 * stored value, writes a new hash and closes the form; after a refusal the form stays open. Both
 * statements share pQuery, so the stored password has to be read before the update runs.
 */
#include "modules/xtsz/passchange/Passchange.h"

#include "runtime/U_subsoft.h"
#include "runtime/formhelpers.h"
#include "runtime/moduleentry.h"

#include "platform/ui/dialogs.h"

#include <QFormLayout>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

// The login's password box takes no more.
constexpr int kPasswordLength = 20;

// Both password boxes share the limit, so a new password cannot be longer than the login lets the
// operator type.
QLineEdit *newPasswordEdit(const char *name)
{
    auto *edit = named(new QLineEdit, name);
    edit->setEchoMode(QLineEdit::Password);
    edit->setMaxLength(kPasswordLength);
    return edit;
}

} // namespace

Tpasschangefrm::Tpasschangefrm()
{
    setObjectName(QStringLiteral("passchangefrm"));
    setWindowTitle(QStringLiteral("修改密码"));
    createComponents();
    connectHandlers();
}

void Tpasschangefrm::createComponents()
{
    P = named(new QWidget(this), "P");
    P->resize(320, 170);
    et_user = named(new QLineEdit, "et_user");
    et_user->setReadOnly(true);
    et_oldpswd = newPasswordEdit("et_oldpswd");
    et_newpswd = newPasswordEdit("et_newpswd");
    bt_xg = named(new QPushButton(QStringLiteral("修改")), "bt_xg");
    bt_qx = named(new QPushButton(QStringLiteral("取消")), "bt_qx");

    auto *fields = new QFormLayout;
    fields->addRow(QStringLiteral("用户名："), et_user);
    fields->addRow(QStringLiteral("旧密码："), et_oldpswd);
    fields->addRow(QStringLiteral("新密码："), et_newpswd);
    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(bt_xg);
    buttons->addWidget(bt_qx);
    auto *layout = new QVBoxLayout(P);
    layout->addLayout(fields);
    layout->addLayout(buttons);
}

void Tpasschangefrm::connectHandlers()
{
    bind(bt_xg, &QPushButton::clicked, &Tpasschangefrm::bt_xgClick);
    bind(bt_qx, &QPushButton::clicked, [this] { close(); });
}

void Tpasschangefrm::openModule()
{
    et_user->setText(OperatorName);
}

void Tpasschangefrm::bt_xgClick()
{
    // Blanks around the texts are dropped from the old and the new password alike: " next " is
    // stored as the hash of "next".
    const QString name = trimmedText(et_user);
    const QString oldPassword = trimmedText(et_oldpswd);
    const QString newPassword = trimmedText(et_newpswd);
    // The login never accepts an empty password: storing one would lock the operator out.
    if (newPassword.isEmpty()) {
        ShowTipBox(QStringLiteral("新密码不能为空！请输入新密码。"), ui::MbOk);
        return;
    }
    RunSql(*pQuery, QStringLiteral("select 密码 from B_操作用户 where 用户名=") + quoted(name), true);
    // isEmpty() is tested first, so the field is read only when a row exists. An unknown name gets
    // the same message as a wrong password.
    if (pQuery->isEmpty()
        || !CheckPassword(oldPassword, pQuery->fieldByName(QStringLiteral("密码")).asString())) {
        ShowTipBox(QStringLiteral("你输入的旧密码不正确！请输入正确的旧密码再执行修改密码功能！"),
                   ui::MbOk);
        clearEdits({et_oldpswd, et_newpswd});
        return;
    }
    // The stored value becomes a hash whatever form the old one had, so a scrambled password is
    // replaced here too.
    RunSql(*pQuery,
           QStringLiteral("update B_操作用户 set 密码=") + quoted(HashPassword(newPassword))
               + QStringLiteral(" where 用户名=") + quoted(name),
           false);
    ShowTipBox(QStringLiteral("密码修改成功！请记住你的新密码"), ui::MbOk);
    close();
}

void Tpasschangefrm::FormResize()
{
    centreInParent(P);
}

void Tpasschangefrm::resizeEvent(QResizeEvent *event)
{
    ModuleForm::resizeEvent(event);
    FormResize();
}

WATER_MODULE(Tpasschangefrm, "修改密码")
