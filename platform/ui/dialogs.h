#pragma once

#include <QString>

#include <functional>
#include <optional>

class QObject;
class QPainter;
class QPrinter;
class QWidget;

namespace ui {

// Windows message-box flags and results, as every caller uses them.
enum MessageFlags { MbOk = 0, MbOkCancel = 1, MbYesNo = 4, MbIconError = 0x10 };
enum MessageResult { IdOk = 1, IdCancel = 2, IdYes = 6, IdNo = 7 };

// Every message box, input box, file dialog and print job of the system goes
// through here. When the application object carries a QObject in its property
// "dialogResponder", the request is handed to it instead of shown, so tests answer
// in-process; the property is seen by every copy of this code in the process.
// The responder's invokable methods:
//   int message(QString text, QString caption, int flags)
//   QVariant input(QString caption, QString prompt, QString value)   invalid = cancel
//   QString fileName(QString kind, QString caption, QString folder, QString filter)
//   QString printFile(QString title)                                 PDF path, empty = cancel
//   QVariantMap cupsDestination(), QVariantMap cupsSubmit(...)       see printjob.h
// A message box given no caption carries systemCaption(), shown and handed on alike.
// The responder, or nullptr when none is set.
QObject *dialogResponder();
int messageBox(const QString &text, const QString &caption, int flags);
// The system's own name: the title of the main window.
QString systemCaption();
// An error box: the text, systemCaption(), an OK button.
void showErrorBox(const QString &text);
std::optional<QString> inputBox(const QString &caption, const QString &prompt,
                                const QString &value);
QString openFileName(const QString &caption, const QString &folder, const QString &filter);
QString saveFileName(const QString &caption, const QString &folder, const QString &filter);

enum class PrintMode { Direct, WithDialog, Preview };
// Runs a print job: paint is called once per job with the printer (full page: (0,0) is
// the paper's corner) and a painter already begun on it; title names the job and the
// preview window. False when the operator cancelled or the printer failed. Direct goes
// to the system's default printer as a DirectPrintJob (printjob.h): true only when its
// queue accepted the job.
bool print(const QString &title, PrintMode mode,
           const std::function<void(QPrinter &, QPainter &)> &paint);

} // namespace ui
