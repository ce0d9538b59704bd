#pragma once

// What the tests of waterhub share: account sets registered in zls_ts_0 for the
// length of a test, picking from a login list as an operator does, answering the
// modal dialogs of the start-up, and module libraries placed in the program folder.

#include <QString>

#include <functional>
#include <ostream>

class QComboBox;
class QWidget;
class TMainFrm;

namespace hubtest {

// A row of zls_ts_0.a_ztmc naming database under a name of its own, removed again
// when the object goes (other tests share the register).
class RegisteredSet
{
public:
    explicit RegisteredSet(const QString &database);
    ~RegisteredSet();
    RegisteredSet(const RegisteredSet &) = delete;
    RegisteredSet &operator=(const RegisteredSet &) = delete;

    QString name() const { return m_name; }

private:
    QString m_name;
};

// Opens the list, highlights the item with text and takes it with Enter.
void pickFromList(QComboBox *box, const QString &text);

// Runs action on the next modal dialog once it is up (within a modal loop).
void onNextModal(const std::function<void(QWidget *)> &action);

// Copies a module library to <program folder>/<relative>.
void placeLibrary(const QString &programFolder, const QString &source, const QString &relative);

// Logs in as operatorName through a login dialog on mainFrm: picks the set and the
// operator, types password and presses 登陆. True when the login succeeded.
bool logIn(TMainFrm &mainFrm, const QString &setName, const QString &operatorName,
           const QString &password);

} // namespace hubtest
