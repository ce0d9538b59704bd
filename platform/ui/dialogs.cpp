/*
 * Asks the operator for messages, text, file names and print settings, either through Qt dialogs
 * or through a responder object stored as a property of the application. Message, input and file
 * functions look for the responder first and, when there is one, call its method by name and show
 * no window. Printing differs: a direct job goes to the printer queue before the responder is
 * considered, and the other modes let it name a PDF file instead. Cancelling is reported through
 * the return value: IdCancel or IdNo, nullopt, an empty name or false.
 */
#include "platform/ui/dialogs.h"

#include "platform/ui/printjob.h"

#include <QApplication>
#include <QFileDialog>
#include <QFileSystemModel>
#include <QIdentityProxyModel>
#include <QInputDialog>
#include <QLocale>
#include <QMessageBox>
#include <QPainter>
#include <QPrintDialog>
#include <QPrintPreviewDialog>
#include <QPrinter>
#include <QVariant>

namespace ui {

namespace {

// Null when no window of the program is active; the dialog then opens without a parent.
QWidget *dialogParent()
{
    return QApplication::activeWindow();
}

// Qt's own file dialog writes the dates of its list in the workstation's system locale
// (the C locale of most: "18 Dec 2024 04:29") whatever the program's; these are
// written in the program's locale, Chinese (QLocale(), installQtTranslations).
class ProgramLocaleDates : public QIdentityProxyModel
{
public:
    using QIdentityProxyModel::QIdentityProxyModel;

    QVariant data(const QModelIndex &index, int role) const override
    {
        // QFileSystemModel keeps the modification date in its fourth column, index 3.
        constexpr int kDateColumn = 3;
        const auto *files = qobject_cast<const QFileSystemModel *>(sourceModel());
        // The file model takes only its own indexes, so the proxy's index is mapped back before
        // the date is read.
        if (files && role == Qt::DisplayRole && index.column() == kDateColumn)
            return QLocale().toString(files->lastModified(mapToSource(index)),
                                      QLocale::ShortFormat);
        return QIdentityProxyModel::data(index, role);
    }
};

} // namespace

QObject *dialogResponder()
{
    QCoreApplication *app = QCoreApplication::instance();
    return app ? app->property("dialogResponder").value<QObject *>() : nullptr;
}

QString systemCaption()
{
    return QStringLiteral("泺芫自来水管理系统");
}

int messageBox(const QString &text, const QString &givenCaption, int flags)
{
    const QString caption = givenCaption.isEmpty() ? systemCaption() : givenCaption;
    if (QObject *r = dialogResponder()) {
        // Stays IdOk when the responder has no matching message method.
        int result = IdOk;
        // A direct call runs in this thread and finishes before returning, as reading its result
        // requires.
        QMetaObject::invokeMethod(r, "message", Qt::DirectConnection, Q_RETURN_ARG(int, result),
                                  Q_ARG(QString, text), Q_ARG(QString, caption),
                                  Q_ARG(int, flags));
        return result;
    }
    QMessageBox box(dialogParent());
    box.setWindowTitle(caption);
    box.setText(text);
    // The error flag outweighs the button set, which sits in the low four bits. So MbOk |
    // MbIconError gives the critical icon, and MbYesNo alone the question icon.
    box.setIcon((flags & MbIconError) ? QMessageBox::Critical
                 : (flags & 0x0F) == MbOk ? QMessageBox::Information
                                          : QMessageBox::Question);
    switch (flags & 0x0F) {
    case MbOkCancel:
        box.setStandardButtons(QMessageBox::Ok | QMessageBox::Cancel);
        break;
    case MbYesNo:
        box.setStandardButtons(QMessageBox::Yes | QMessageBox::No);
        break;
    default:
        box.setStandardButtons(QMessageBox::Ok);
    }
    // Closing a box with Escape counts as pressing its escape button; Qt takes a lone OK button as
    // that, so such a box still gives IdOk.
    switch (box.exec()) {
    case QMessageBox::Ok:
        return IdOk;
    case QMessageBox::Yes:
        return IdYes;
    case QMessageBox::No:
        return IdNo;
    default:
        return IdCancel;
    }
}

void showErrorBox(const QString &text)
{
    // The system's name, as on every other box: the program's file name (waterhub,
    // sysrenew) says nothing to an operator.
    messageBox(text, QString(), MbOk | MbIconError);
}

std::optional<QString> inputBox(const QString &caption, const QString &prompt,
                                const QString &value)
{
    if (QObject *r = dialogResponder()) {
        QVariant result;
        QMetaObject::invokeMethod(r, "input", Qt::DirectConnection,
                                  Q_RETURN_ARG(QVariant, result), Q_ARG(QString, caption),
                                  Q_ARG(QString, prompt), Q_ARG(QString, value));
        // An invalid value means cancelled; a valid empty string is an answer and is returned as
        // such.
        if (!result.isValid())
            return std::nullopt;
        return result.toString();
    }
    // ok tells a cancelled box from an empty answer, which the text alone cannot.
    bool ok = false;
    const QString text =
        QInputDialog::getText(dialogParent(), caption, prompt, QLineEdit::Normal, value, &ok);
    if (!ok)
        return std::nullopt;
    return text;
}

static QString askFileName(const QString &kind, const QString &caption, const QString &folder,
                           const QString &filter)
{
    if (QObject *r = dialogResponder()) {
        QString result;
        QMetaObject::invokeMethod(r, "fileName", Qt::DirectConnection,
                                  Q_RETURN_ARG(QString, result), Q_ARG(QString, kind),
                                  Q_ARG(QString, caption), Q_ARG(QString, folder),
                                  Q_ARG(QString, filter));
        return result;
    }
    // Qt's own dialog on every desktop, so that its texts come from Qt's translation
    // and its dates from the program's locale.
    QFileDialog dialog(dialogParent(), caption, folder, filter);
    dialog.setObjectName(QStringLiteral("FileDlg"));
    dialog.setOption(QFileDialog::DontUseNativeDialog);
    // The dialog is the proxy's parent, so the proxy is destroyed with it.
    dialog.setProxyModel(new ProgramLocaleDates(&dialog));
    const bool open = kind == QLatin1String("open");
    dialog.setAcceptMode(open ? QFileDialog::AcceptOpen : QFileDialog::AcceptSave);
    // Opening needs a file that exists; saving may name a new one.
    dialog.setFileMode(open ? QFileDialog::ExistingFile : QFileDialog::AnyFile);
    if (dialog.exec() != QDialog::Accepted)
        return {};
    return dialog.selectedFiles().value(0);
}

QString openFileName(const QString &caption, const QString &folder, const QString &filter)
{
    return askFileName(QStringLiteral("open"), caption, folder, filter);
}

QString saveFileName(const QString &caption, const QString &folder, const QString &filter)
{
    return askFileName(QStringLiteral("save"), caption, folder, filter);
}

bool print(const QString &title, PrintMode mode,
           const std::function<void(QPrinter &, QPainter &)> &paint)
{
    QPrinter printer(QPrinter::HighResolution);
    printer.setDocName(title);
    // (0, 0) is the paper's corner: positions on printed forms count from there.
    printer.setFullPage(true);
    // Takes the printer as an argument because the preview supplies its own target. The result is
    // false when the painter cannot begin or end the job.
    auto paintJob = [&](QPrinter *target) {
        QPainter painter;
        if (!painter.begin(target))
            return false;
        paint(*target, painter);
        return painter.end();
    };
    // Straight to the default printer: printed only when its queue took the job.
    if (mode == PrintMode::Direct) {
        DirectPrintJob job(title);
        // A job whose rendering failed is never submitted, since && stops there.
        return job.render(paint) && job.submit();
    }
    if (QObject *r = dialogResponder()) {
        QString file;
        QMetaObject::invokeMethod(r, "printFile", Qt::DirectConnection,
                                  Q_RETURN_ARG(QString, file), Q_ARG(QString, title));
        // An empty name cancels the print. Otherwise WithDialog and Preview alike write the PDF
        // without showing a window.
        if (file.isEmpty())
            return false;
        printer.setOutputFormat(QPrinter::PdfFormat);
        printer.setOutputFileName(file);
        return paintJob(&printer);
    }
    switch (mode) {
    case PrintMode::Direct:
        break;
    case PrintMode::WithDialog: {
        QPrintDialog dialog(&printer, dialogParent());
        if (dialog.exec() != QDialog::Accepted)
            return false;
        return paintJob(&printer);
    }
    case PrintMode::Preview: {
        QPrintPreviewDialog preview(&printer, dialogParent());
        preview.setWindowTitle(title);
        // paintRequested can fire repeatedly, so this holds the outcome of the latest painting.
        // Pages are painted for the screen as well, so the preview must also be accepted before
        // the call reports success.
        bool painted = false;
        QObject::connect(&preview, &QPrintPreviewDialog::paintRequested,
                         [&](QPrinter *target) { painted = paintJob(target); });
        return preview.exec() == QDialog::Accepted && painted;
    }
    }
    return false;
}

} // namespace ui
