#pragma once

// Printing straight to the system's default printer (CUPS) where what happened to the
// job must be known. The job is painted into a file first and then handed to the
// scheduler, whose answer is the outcome: accepted (a paused queue holds the job and
// prints it later), or refused and why. Qt's own CUPS printing drops that answer, so a
// queue that rejects jobs (cupsreject) printed nothing and the job was taken as printed.
//
// The scheduler is asked through CUPS's own library, each question within
// kPrintHandOverSeconds. When the application carries a dialog responder
// (dialogs.h), these of its invokables answer in the scheduler's place, as CUPS would:
//   QVariantMap cupsDestination()
//       reached (bool), name, acceptingJobs (bool), state (3 idle, 4 processing,
//       5 stopped), reasons, paperWidthMm, paperLengthMm: the fields of CupsDestination
//   QVariantMap cupsSubmit(QString destination, QString file, QString title)
//       job (int, 0: none), status (the IPP status), error (the scheduler's text),
//       refused (bool): the fields of CupsSubmission
// and the job is painted into the file its printFile(title) names (empty: nothing is
// painted). A responder without the CUPS invokables stands for a default printer that
// takes every job.

#include <QSizeF>
#include <QString>

#include <functional>
#include <memory>

class QPainter;
class QPrinter;
class QTemporaryDir;

namespace ui {

// The longest the program waits for the print scheduler to answer a question. The
// counter hands its job over while its posting is held open: this stays well below the
// server's limit for a transaction left idle (db::MariaDbConnection::kIdleHoldSeconds).
inline constexpr int kPrintHandOverSeconds = 8;

// What CUPS tells of the default destination.
struct CupsDestination
{
    bool reached = false;      // the scheduler answered
    QString name;              // the default destination; empty: none is set
    bool acceptingJobs = false; // printer-is-accepting-jobs
    int state = 0;             // printer-state: 3 idle, 4 processing, 5 stopped (paused)
    QString reasons;           // printer-state-reasons
    QSizeF paperMm;            // the queue's default paper; empty when not told
};
CupsDestination defaultDestination();

// What CUPS answered to a job handed to it.
struct CupsSubmission
{
    int job = 0;       // the job's number once accepted
    int status = 0;    // the IPP status of the last answer
    QString error;     // the scheduler's or the library's text when not accepted
    // The scheduler refused to make the job: nothing can have been printed. False when
    // the job was accepted, or when the answer was lost on the way (the scheduler may
    // hold the job).
    bool refused = false;
};

// Why a job for the default printer would not be taken now, in Chinese: the scheduler
// does not answer, no default printer is set, or its queue rejects jobs. Empty when it
// would be taken; a paused queue takes jobs (and prints them once resumed).
QString defaultPrinterProblem();

// One job for the default printer: painted, then handed over. The painted file is
// removed with the job.
class DirectPrintJob
{
public:
    explicit DirectPrintJob(const QString &title);
    ~DirectPrintJob();
    DirectPrintJob(const DirectPrintJob &) = delete;
    DirectPrintJob &operator=(const DirectPrintJob &) = delete;

    // Paints the job (paint is called once with the printer, full page, and a painter
    // begun on it) on the default printer's paper. False when nothing could be painted;
    // problem() says why when it is known. The default printer is asked here, once.
    bool render(const std::function<void(QPrinter &, QPainter &)> &paint);
    // Hands the painted job to the default printer's queue, within
    // kPrintHandOverSeconds. True when the scheduler accepted it; otherwise problem()
    // says why, and refused() whether nothing can have been printed.
    bool submit();
    QString problem() const { return m_problem; }
    bool refused() const { return m_refused; }

private:
    CupsDestination m_destination; // asked once, when the job is painted
    QString m_title;
    QString m_file;
    QString m_problem;
    bool m_refused = false;
    std::unique_ptr<QTemporaryDir> m_folder;
};

} // namespace ui
