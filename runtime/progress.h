#pragma once

// Long work on the books: a batch that can run for several seconds at the size of a
// city utility (creating, settling or submitting a plan of 500 000 meters, opening a
// list of every customer, taking a big delivery into stock) shows what it does and
// how far it got in a modal dialog and keeps the window painted, and the same work
// cannot be started a second time while it runs.

#include <QString>

#include <chrono>
#include <functional>

class QProgressDialog;
class QWidget;

namespace progress {

// One piece of long work. key names the work (e.g. the action and its plan): while a
// Work of that key exists anywhere in the program (any module), another is refused.
// The dialog is modal at once, so that no click and no connection probe reaches the
// connection the work is using between its parts or while a statement runs.
class Work
{
public:
    // Work in parts: shows what and "done of total unit".
    Work(const QString &key, const QString &what, int total, const QString &unit);
    // Work whose size is not known beforehand (one statement the server answers as a
    // whole): shows nothing while it is quick, then what as busy until advance() or
    // showRows() gives figures.
    Work(const QString &key, const QString &what);
    ~Work();
    Work(const Work &) = delete;
    Work &operator=(const Work &) = delete;

    // False when the same work was already running: the operator has been told
    // (busyMessage) and this Work shows nothing.
    bool started() const { return m_started; }
    // Shows done of total (a total of -1 keeps the one given before) and lets the
    // window repaint.
    void advance(int done, int total = -1);
    // Shows rows done of total put into a list (a short list shows nothing).
    void showRows(int done, int total);
    // Runs piece, which may wait long for the server, and raises here what piece
    // raised. When piece takes more than a moment, the dialog shows, the cursor turns
    // busy and the window stays painted until it ends. piece runs on a thread of its
    // own: it may send statements on the connection (which nothing else uses
    // meanwhile, the dialog being modal) but must not touch widgets or show messages.
    void wait(const std::function<void()> &piece);

    // The Work the current thread is inside (the innermost), or nullptr: the grid's
    // fill reports its rows to it.
    static Work *current();

private:
    friend void waitForServer(const std::function<void()> &send);
    friend void beforeMessage();
    // The wait for one statement: not registered as work, quiet for longer.
    explicit Work(const QString &what, std::chrono::milliseconds quietWait);

    bool ensureDialog();
    void showText(const QString &text, int done, int total);

    QString m_key;
    QString m_what;
    QString m_unit;
    int m_total = 0;
    bool m_started = false;
    bool m_registered = false;
    std::chrono::milliseconds m_quietWait;
    QProgressDialog *m_dialog = nullptr;
    Work *m_outer = nullptr;
};

// Opening a list: its key is the list, its what names the list by the caption of the
// group box or page that holds it ("查询“用户预存信息”"), or "数据查询".
class ListWork : public Work
{
public:
    explicit ListWork(const QWidget *list);
};

// The caption of the group box or the page of pages that holds widget; empty when none.
QString listCaption(const QWidget *widget);

// Runs send, one batch of a runner that waits for the server. On the window's thread a
// batch the server has not answered within half a second shows the wait: the busy
// cursor and the dialog "等待数据库服务器响应……请稍候" (inside long work, that work's
// own dialog), the window painted and taking no clicks until the batch ends. A server
// that has stopped answering is thus seen at once, not only when the time-out ends
// the action. Off the window's thread, or without windows, send simply runs.
void waitForServer(const std::function<void()> &send);

// A message box is about to show: the dialogs of the work the current thread is inside
// close first, so that no "请稍候" stands behind a refusal or a success as if the work
// were still going on. Work that goes on after the message shows its dialog again.
// The system's message helpers (ShowMessageBox, ShowTipBox, the error box of a handler)
// call it.
void beforeMessage();

// Some long work is running (a part is on its way, the dialog is up).
bool busy();
// The refusal of a second start of what: "<what>正在进行中，请等它完成后再试！".
QString busyMessage(const QString &what);

} // namespace progress
