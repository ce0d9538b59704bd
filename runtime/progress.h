#pragma once

// Long work on the books: a batch that can run for several seconds at the size of a
// city utility (creating, settling or submitting a plan of 500 000 meters) runs in
// parts, shows how far it got in a modal dialog and keeps the window painted, and
// the same work cannot be started a second time while it runs.

#include <QString>

class QProgressDialog;

namespace progress {

// One piece of long work. key names the work (e.g. the action and its plan): while a
// Work of that key exists, another is refused. The dialog shows what and "done of
// total unit" and is modal at once, so that no click and no connection probe reaches
// the connection the work is using between its parts.
class Work
{
public:
    Work(const QString &key, const QString &what, int total, const QString &unit);
    ~Work();
    Work(const Work &) = delete;
    Work &operator=(const Work &) = delete;

    // False when the same work was already running: the operator has been told
    // (busyMessage) and this Work shows nothing.
    bool started() const { return m_started; }
    // Shows done of total (a total of -1 keeps the one given before) and lets the
    // window repaint.
    void advance(int done, int total = -1);

private:
    QString m_key;
    QString m_unit;
    int m_total = 0;
    bool m_started = false;
    QProgressDialog *m_dialog = nullptr;
};

// Some long work is running (a part is on its way, the dialog is up).
bool busy();
// The refusal of a second start of what: "<what>正在进行中，请等它完成后再试！".
QString busyMessage(const QString &what);

} // namespace progress
