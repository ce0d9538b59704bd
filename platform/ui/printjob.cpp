#include "platform/ui/printjob.h"

#include "platform/db/mariadbconnection.h"
#include "platform/ui/dialogs.h"

#include <QElapsedTimer>
#include <QFile>
#include <QPageSize>
#include <QPainter>
#include <QPrinter>
#include <QTemporaryDir>
#include <QVariantMap>

#include <cups/cups.h>

namespace ui {

static_assert(kPrintHandOverSeconds + 5 <= int(db::MariaDbConnection::kIdleHoldSeconds),
              "a posting held open while its job is handed over must outlive the hand-over");

namespace {

// IPP statuses (ipp.h) of an answer that may not come from the scheduler at all: the
// library sets them when the connection failed or the answer was lost.
bool answerLost(int status)
{
    return status == IPP_STATUS_ERROR_INTERNAL || status == IPP_STATUS_ERROR_SERVICE_UNAVAILABLE
        || status >= IPP_STATUS_ERROR_CUPS_AUTHENTICATION_CANCELED;
}

bool responderCan(QObject *responder, const char *signature)
{
    return responder && responder->metaObject()->indexOfMethod(signature) >= 0;
}

// A connection to the scheduler whose every wait ends kPrintHandOverSeconds after it
// was made: a scheduler that accepts the connection and then says nothing (stopped
// with SIGSTOP, a print server on a dead link) never holds the program longer.
class Scheduler
{
public:
    Scheduler()
    {
        m_clock.start();
        m_http = httpConnect2(cupsServer(), ippPort(), nullptr, AF_UNSPEC, cupsEncryption(), 1,
                              kPrintHandOverSeconds * 1000, nullptr);
        if (m_http)
            httpSetTimeout(m_http, 1.0, &Scheduler::keepWaiting, this);
    }
    ~Scheduler()
    {
        if (m_http)
            httpClose(m_http);
    }
    Scheduler(const Scheduler &) = delete;
    Scheduler &operator=(const Scheduler &) = delete;

    http_t *http() const { return m_http; }
    // The scheduler let a wait run out: what the library says then is no answer of it.
    bool silent() const { return m_silent; }

private:
    static int keepWaiting(http_t *, void *self)
    {
        auto *scheduler = static_cast<Scheduler *>(self);
        scheduler->m_silent = scheduler->m_clock.elapsed() >= kPrintHandOverSeconds * 1000;
        return !scheduler->m_silent;
    }

    QElapsedTimer m_clock;
    http_t *m_http = nullptr;
    bool m_silent = false;
};

QString lastCupsError()
{
    return QString::fromLocal8Bit(cupsLastErrorString()).trimmed();
}

CupsDestination askScheduler()
{
    CupsDestination answer;
    Scheduler scheduler;
    if (!scheduler.http())
        return answer;
    cups_dest_t *dest = cupsGetNamedDest(scheduler.http(), nullptr, nullptr);
    if (!dest) {
        answer.reached = !scheduler.silent() && !answerLost(cupsLastError());
        return answer;
    }
    answer.reached = true;
    answer.name = QString::fromLocal8Bit(dest->name);
    const auto option = [dest](const char *name) {
        return QString::fromLocal8Bit(cupsGetOption(name, dest->num_options, dest->options));
    };
    // An older scheduler that does not say takes jobs as far as it is concerned.
    answer.acceptingJobs = option("printer-is-accepting-jobs") != u"false";
    answer.state = option("printer-state").toInt();
    answer.reasons = option("printer-state-reasons");
    // The paper the queue prints on unless told otherwise, asked on the same connection
    // (Qt's own question has no time limit).
    if (cups_dinfo_t *info = cupsCopyDestInfo(scheduler.http(), dest)) {
        cups_size_t size;
        if (cupsGetDestMediaDefault(scheduler.http(), dest, info, 0, &size))
            answer.paperMm = QSizeF(size.width / 100.0, size.length / 100.0);
        cupsFreeDestInfo(info);
    }
    cupsFreeDests(1, dest);
    return answer;
}

CupsSubmission handToScheduler(const QString &destination, const QString &file,
                               const QString &title)
{
    CupsSubmission answer;
    Scheduler scheduler;
    const auto failed = [&answer, &scheduler](bool refused) {
        answer.status = cupsLastError();
        answer.error = lastCupsError();
        answer.refused = refused && !scheduler.silent() && !answerLost(answer.status);
        answer.job = 0;
        return answer;
    };
    if (!scheduler.http()) {
        answer.status = IPP_STATUS_ERROR_SERVICE_UNAVAILABLE;
        answer.error = QString::fromLocal8Bit(strerror(errno));
        answer.refused = true; // nothing reached a scheduler
        return answer;
    }
    QFile content(file);
    if (!content.open(QIODevice::ReadOnly)) {
        answer.error = content.errorString();
        answer.refused = true;
        return answer;
    }
    const QByteArray name = destination.toLocal8Bit();
    const QByteArray jobTitle = title.toUtf8();
    answer.job = cupsCreateJob(scheduler.http(), name.constData(), jobTitle.constData(), 0, nullptr);
    if (answer.job == 0)
        return failed(true);
    // From here on the job exists: a failure cancels it, but it may print all the same.
    bool sent = cupsStartDocument(scheduler.http(), name.constData(), answer.job,
                                  jobTitle.constData(), CUPS_FORMAT_PDF, 1)
        == HTTP_STATUS_CONTINUE;
    while (sent && !content.atEnd()) {
        const QByteArray chunk = content.read(64 * 1024);
        sent = cupsWriteRequestData(scheduler.http(), chunk.constData(), size_t(chunk.size()))
            == HTTP_STATUS_CONTINUE;
    }
    const ipp_status_t finished = cupsFinishDocument(scheduler.http(), name.constData());
    if (sent && finished <= IPP_STATUS_OK_EVENTS_COMPLETE) {
        answer.status = finished;
        return answer;
    }
    const int job = answer.job;
    failed(false);
    cupsCancelJob2(scheduler.http(), name.constData(), job, 0);
    return answer;
}

CupsDestination destinationFrom(const QVariantMap &map)
{
    CupsDestination answer;
    answer.reached = map.value(QStringLiteral("reached")).toBool();
    answer.name = map.value(QStringLiteral("name")).toString();
    answer.acceptingJobs = map.value(QStringLiteral("acceptingJobs")).toBool();
    answer.state = map.value(QStringLiteral("state")).toInt();
    answer.reasons = map.value(QStringLiteral("reasons")).toString();
    answer.paperMm = QSizeF(map.value(QStringLiteral("paperWidthMm")).toDouble(),
                            map.value(QStringLiteral("paperLengthMm")).toDouble());
    return answer;
}

CupsSubmission submissionFrom(const QVariantMap &map)
{
    CupsSubmission answer;
    answer.job = map.value(QStringLiteral("job")).toInt();
    answer.status = map.value(QStringLiteral("status")).toInt();
    answer.error = map.value(QStringLiteral("error")).toString();
    answer.refused = map.value(QStringLiteral("refused")).toBool();
    return answer;
}

// A default printer that takes every job, for a responder that does not play CUPS.
const QString kAnsweredPrinter = QStringLiteral("默认打印机");

} // namespace

CupsDestination defaultDestination()
{
    QObject *responder = dialogResponder();
    if (!responder)
        return askScheduler();
    if (!responderCan(responder, "cupsDestination()"))
        return {true, kAnsweredPrinter, true, IPP_PSTATE_IDLE, QString(), QSizeF()};
    QVariantMap map;
    QMetaObject::invokeMethod(responder, "cupsDestination", Qt::DirectConnection,
                              Q_RETURN_ARG(QVariantMap, map));
    return destinationFrom(map);
}

namespace {

QString problemOf(const CupsDestination &destination)
{
    if (!destination.reached)
        return QStringLiteral("无法连接打印服务（CUPS），打印服务没有启动或没有响应");
    if (destination.name.isEmpty())
        return QStringLiteral("没有设置系统默认打印机");
    // A stopped (paused) queue still takes the job and prints it once resumed.
    if (!destination.acceptingJobs)
        return QStringLiteral("默认打印机“%1”拒绝接收打印任务").arg(destination.name);
    return {};
}

} // namespace

QString defaultPrinterProblem()
{
    return problemOf(defaultDestination());
}

DirectPrintJob::DirectPrintJob(const QString &title) : m_title(title)
{
}

DirectPrintJob::~DirectPrintJob() = default;

bool DirectPrintJob::render(const std::function<void(QPrinter &, QPainter &)> &paint)
{
    m_problem.clear();
    m_destination = defaultDestination();
    QPrinter printer(QPrinter::HighResolution);
    QObject *responder = dialogResponder();
    if (responderCan(responder, "printFile(QString)")) {
        QMetaObject::invokeMethod(responder, "printFile", Qt::DirectConnection,
                                  Q_RETURN_ARG(QString, m_file), Q_ARG(QString, m_title));
        if (m_file.isEmpty())
            return false;
    } else {
        m_folder = std::make_unique<QTemporaryDir>();
        if (!m_folder->isValid()) {
            m_problem = QStringLiteral("无法建立打印任务的临时文件：%1").arg(m_folder->errorString());
            return false;
        }
        m_file = m_folder->filePath(QStringLiteral("job.pdf"));
    }
    printer.setOutputFormat(QPrinter::PdfFormat);
    // The queue's own paper, as Qt's printing to it would take.
    if (!m_destination.paperMm.isEmpty())
        printer.setPageSize(QPageSize(m_destination.paperMm, QPageSize::Millimeter));
    printer.setDocName(m_title);
    // (0, 0) is the paper's corner: positions on printed forms count from there.
    printer.setFullPage(true);
    printer.setOutputFileName(m_file);
    QPainter painter;
    if (!painter.begin(&printer))
        return false;
    paint(printer, painter);
    return painter.end();
}

bool DirectPrintJob::submit()
{
    m_problem.clear();
    m_refused = false;
    // Nowhere to send it: nothing can have been printed. A queue that rejects jobs is
    // asked all the same, and its refusal is the answer.
    if (!m_destination.reached || m_destination.name.isEmpty()) {
        m_problem = problemOf(m_destination);
        m_refused = true;
        return false;
    }
    CupsSubmission answer;
    QObject *responder = dialogResponder();
    if (!responder) {
        answer = handToScheduler(m_destination.name, m_file, m_title);
    } else if (responderCan(responder, "cupsSubmit(QString,QString,QString)")) {
        QVariantMap map;
        QMetaObject::invokeMethod(responder, "cupsSubmit", Qt::DirectConnection,
                                  Q_RETURN_ARG(QVariantMap, map),
                                  Q_ARG(QString, m_destination.name), Q_ARG(QString, m_file),
                                  Q_ARG(QString, m_title));
        answer = submissionFrom(map);
    } else {
        answer.job = 1;
    }
    if (answer.job > 0)
        return true;
    m_refused = answer.refused;
    const QString said = answer.error.isEmpty() ? QString() : QStringLiteral("：%1").arg(answer.error);
    m_problem = answer.refused
        ? QStringLiteral("打印服务拒绝了打印任务%1").arg(said)
        : QStringLiteral("打印任务交给打印服务时出错%1，无法确认是否会打印").arg(said);
    return false;
}

} // namespace ui
