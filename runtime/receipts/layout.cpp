/*
 * Turns the stored receipt layout into places on paper and back. A fixed item table supplies the
 * sections that readLayout() looks up and writeLayout() fills, and Layout::place() converts a
 * stored pixel position plus the common offset into inches. Reading takes no lock, while writing
 * holds a LayoutFileLock from before the file is opened until the values are stored. layoutSaved()
 * tells a layout of zeros apart from a file that holds no layout. An item's name is table key,
 * file section and map key at once, so renaming one cuts it off from its stored place.
 */
#include "runtime/receipts/layout.h"

#include "platform/os/programfolder.h"
#include "platform/text/inifile.h"

#include <QDir>
#include <QFileInfo>
#include <QSysInfo>

#include <algorithm>
#include <cerrno>

#include <signal.h>

namespace receipts {

namespace {

// Printer sets as bit masks: kCPR is 1 | 2 | 4 = 7, and kCP is 1 | 2 = 3, which keeps an item off
// the reprint.
constexpr unsigned kCPR = Counter | Prepaid | Reprint;
constexpr unsigned kCP = Counter | Prepaid;

// Builds the item list from the table. Row order matters, because it becomes the order of
// layoutItems() and so the order in which writeLayout() lists its values.
QList<LayoutItem> makeItems()
{
    struct Row
    {
        const char *name;
        const char16_t *shown;
        // For a data row this is the bill column to look up, so its text must equal the heading
        // exactly: Dt_Cbr shows 抄表人 but reads 抄表人员. An empty text marks an item whose value is
        // computed instead.
        const char16_t *printed;
        unsigned printers;
    };
    static const Row rows[] = {
        {"Lab_Sbbh", u"水表编号", u"水表编号", kCPR},
        {"Lab_Yhbh", u"用户编号", u"用户编号", kCPR},
        {"Lab_Yhxm", u"用户姓名", u"户主姓名", kCPR},
        {"Lab_Sszb", u"所属总表", u"所属总表", kCPR},
        {"Lab_Bzxh", u"本组序号", u"本组序号", kCPR},
        {"Lab_Sqss", u"上期示数", u"上期示数", kCPR},
        {"Lab_Bqss", u"本期示数", u"本期示数", kCPR},
        {"Lab_Cbsl", u"抄表水量", u"抄表水量", kCPR},
        {"Lab_Tbsl", u"贴补水量", u"贴补水量", kCPR},
        {"Lab_Sfdj", u"水费单价", u"水费单价", kCPR},
        {"Lab_Cbsf", u"抄表水费", u"抄表水费", kCPR},
        {"Lab_Capacityfee", u"容量水费", u"容量水费", kCPR},
        {"Lab_Szyf", u"水资源费", u"水资源费", kCPR},
        {"Lab_Zxxl", u"最低水费", u"最低水费", kCPR},
        {"Lab_Sqqf", u"上期欠费", u"上期欠费", kCPR},
        {"Lab_Znj", u"滞纳金", u"滞纳金", kCPR},
        {"Lab_Bqje", u"本期金额", u"本期金额", kCPR},
        {"Lab_Kcyc", u"扣除预存", u"扣除余额", kCPR},
        {"Lab_Kpje", u"开票金额", u"开票金额", kCPR},
        {"Lab_Ycye", u"预存余额", u"预存余额", kCPR},
        {"Lab_Ljqf", u"累积欠费", u"累积欠费", kCPR},
        {"Lab_Cbr", u"抄表人", u"抄表人", kCPR},
        {"Lab_Bxdh", u"报修电话", u"报修电话", kCPR},
        {"Lab_Sfr", u"收费人", u"收费人", kCPR},
        {"Lab_Sjkd", u"时间跨度", u"时间跨度", kCPR},
        {"Lab_Ycsm", u"存3", u"存3", Counter},
        {"Lab_W", u"万", u"万", kCPR},
        {"Lab_Q", u"仟", u"仟", kCPR},
        {"Lab_B", u"佰", u"佰", kCPR},
        {"Lab_S", u"拾", u"拾", kCPR},
        {"Lab_Y", u"元", u"元", kCPR},
        {"Lab_J", u"角", u"角", kCPR},
        {"Lab_F", u"分", u"分", kCPR},
        {"Lab_Kprq", u"开票日期", u"开票日期", kCPR},
        {"Lab_Tbsm", u"贴补说明", u"贴补说明", kCP},
        {"Dt_Sbbh", u"水表编号", u"水表编号", kCPR},
        {"Dt_Yhbh", u"用户编号", u"用户编号", kCPR},
        {"Dt_Yhxm", u"用户姓名", u"用户姓名", kCPR},
        {"Dt_Sszb", u"所属总表", u"所属总表", kCPR},
        {"Dt_Bzxh", u"本组序号", u"本组序号", kCPR},
        {"Dt_Sqss", u"上期示数", u"上期示数", kCPR},
        {"Dt_Bqss", u"本期示数", u"本期示数", kCPR},
        {"Dt_Cbsl", u"抄表水量", u"抄表水量", kCPR},
        {"Dt_Tbsl", u"贴补水量", u"贴补水量", kCPR},
        {"Dt_Sfdj", u"水费单价", u"水费单价", kCPR},
        {"Dt_Cbsf", u"抄表水费", u"抄表水费", kCPR},
        {"Dt_Capacityfee", u"容量水费", u"容量水费", kCPR},
        {"Dt_Szyf", u"水资源费", u"水资源费", kCPR},
        {"Dt_Zxxl", u"最低水费", u"最低水费", kCPR},
        {"Dt_Sqqf", u"上期欠费", u"上期欠费", kCPR},
        {"Dt_Znj", u"滞纳金", u"滞纳金", kCPR},
        {"Dt_Bqje", u"本期金额", u"本期金额", kCPR},
        {"Dt_Kcyc", u"扣除预存", u"扣除预存", kCPR},
        {"Dt_Kpje", u"开票金额", u"开票金额", kCPR},
        {"Dt_Ycye", u"预存余额", u"预存余额", kCPR},
        {"Dt_Ljqf", u"累积欠费", u"累积欠费", kCPR},
        {"Dt_Cbr", u"抄表人", u"抄表人员", kCPR},
        {"Dt_Bxdh", u"报修电话", u"报修电话", kCPR},
        {"Dt_Sfr", u"收费人", u"", kCPR},
        {"Dt_Sjkd", u"时间跨度", u"时间跨度", kCPR},
        {"Dt_W", u"万", u"", kCPR},
        {"Dt_Q", u"仟", u"", kCPR},
        {"Dt_B", u"佰", u"", kCPR},
        {"Dt_S", u"拾", u"", kCPR},
        {"Dt_Y", u"元", u"", kCPR},
        {"Dt_J", u"角", u"", kCPR},
        {"Dt_F", u"分", u"", kCPR},
        {"Dt_Kprq", u"开票日期", u"", kCPR},
        {"Dt_Tbsm", u"贴补说明", u"贴补说明", kCP},
    };
    QList<LayoutItem> items;
    for (const Row &row : rows) {
        items.append({QString::fromLatin1(row.name), QString::fromUtf16(row.shown),
                      QString::fromUtf16(row.printed), row.printers});
    }
    return items;
}

QString paperSection() { return QString::fromLatin1(kPaperSection); }
QString offsetSection() { return QString::fromLatin1(kOffsetSection); }

} // namespace

const QList<LayoutItem> &layoutItems()
{
    // Built once, on the first call. The list never changes afterwards, so the pointers findItem()
    // returns stay valid while the program runs.
    static const QList<LayoutItem> items = makeItems();
    return items;
}

// Searches the table from the top, ignoring case, and returns null for an unknown name; callers
// must test for that. The maps in Layout and LayoutUpdate do compare case, so look them up with
// the name of the item found here, not with the text searched for.
const LayoutItem *findItem(const QString &name)
{
    for (const LayoutItem &item : layoutItems()) {
        if (item.name.compare(name, Qt::CaseInsensitive) == 0)
            return &item;
    }
    return nullptr;
}

QString layoutPath()
{
    return os::settingsPath(QStringLiteral("PrtInfo.ini"));
}

QString backgroundPath()
{
    return os::settingsPath(QStringLiteral("pjbj.png"));
}

double pixelsToInches(int pixels)
{
    // 37.8 pixels make a centimetre and 2.54 centimetres an inch: 378 pixels are 10 cm, or about
    // 3.937 inches.
    return pixels / 37.8 / 2.54;
}

double millimetresToInches(int millimetres)
{
    return millimetres / 25.4;
}

std::optional<QPointF> Layout::place(const QString &item) const
{
    const Position at = position(item);
    const int x = at.x + offset.x;
    const int y = at.y + offset.y;
    // The test applies to the sum, so the offset can hide an item or bring one back: x 3 with
    // offset -10 gives -7 and is not printed, while x -5 with offset 10 gives 5 and is. An item
    // without a stored place counts as (0, 0) and lands at the offset itself.
    if (x < 0)
        return std::nullopt;
    return QPointF(pixelsToInches(x), pixelsToInches(y));
}

QRectF Layout::paperInches() const
{
    return QRectF(0, 0, millimetresToInches(widthMm), millimetresToInches(heightMm));
}

LayoutFileLock::LayoutFileLock(const QString &path, int timeoutMs)
    : m_lockPath(path + QStringLiteral(".lock")), m_lock(m_lockPath)
{
    // Waits up to timeoutMs and may still fail, so the holder has to ask isLocked() before
    // touching the file. The destructor of QLockFile releases a lock that was taken.
    m_locked = m_lock.tryLock(timeoutMs);
}

// Separates a lock file that waiting will not cure from one that is merely busy. It looks at the
// lock file at the time of the call, not at the time the lock was refused.
QString LayoutFileLock::lockFileProblem() const
{
    if (m_locked)
        return {};
    const QString file = QDir::toNativeSeparators(m_lockPath);
    // Any error other than LockFailedError means that the lock file could not be created at all,
    // so there is no holder to ask about.
    if (m_lock.error() != QLockFile::LockFailedError) {
        return QStringLiteral("锁文件%1无法创建，请检查文件夹%2是否存在并允许写入！")
            .arg(file, QDir::toNativeSeparators(QFileInfo(m_lockPath).absolutePath()));
    }
    // A lock file someone holds names its holder; one that does not is no lock but a
    // damaged or foreign file, and one whose holder has ended should have been removed
    // as stale: every later attempt would trip over either.
    qint64 pid = 0;
    QString host, application;
    if (!m_lock.getLockInfo(&pid, &host, &application)) {
        return QStringLiteral("锁文件%1已损坏或不是锁文件，请确认没有窗口在收费或保存票样后删除它！")
            .arg(file);
    }
    // Signal 0 sends nothing and only asks whether the process exists. ESRCH alone proves that it
    // has ended; a process of another user fails with a different error and counts as alive. The
    // host is compared first because a process id means nothing on another machine.
    if (host == QSysInfo::machineHostName() && ::kill(pid_t(pid), 0) != 0 && errno == ESRCH) {
        return QStringLiteral("锁文件%1是已经退出的程序留下的，但无法删除，请检查文件夹%2是否允许写入！")
            .arg(file, QDir::toNativeSeparators(QFileInfo(m_lockPath).absolutePath()));
    }
    // The holder is alive or sits on another host: an ordinary wait, which the caller reports in
    // its own words.
    return {};
}

Layout readLayout(const QString &path)
{
    const text::IniFile file(path);
    Layout layout;
    layout.widthMm = file.readInteger(paperSection(), QStringLiteral("W"));
    layout.heightMm = file.readInteger(paperSection(), QStringLiteral("H"));
    layout.panelWidthPx = file.readInteger(paperSection(), QStringLiteral("pmW"));
    layout.panelHeightPx = file.readInteger(paperSection(), QStringLiteral("pmH"));
    layout.offset = {file.readInteger(offsetSection(), QStringLiteral("X")),
                     file.readInteger(offsetSection(), QStringLiteral("Y"))};
    // Each item of the table gets an entry, at (0, 0) when the file has no section for it. The
    // result therefore cannot show whether an item was ever saved; layoutSaved() answers that.
    for (const LayoutItem &item : layoutItems()) {
        layout.items.insert(item.name, {file.readInteger(item.name, QStringLiteral("X")),
                                        file.readInteger(item.name, QStringLiteral("Y"))});
    }
    return layout;
}

// Looks for sections, not values: a paper section with W=0 counts as a saved layout, while a file
// with nothing but the receipt number's section does not.
bool layoutSaved(const QString &path)
{
    const text::IniFile file(path);
    if (file.sectionExists(paperSection()) || file.sectionExists(offsetSection()))
        return true;
    return std::any_of(layoutItems().cbegin(), layoutItems().cend(),
                       [&file](const LayoutItem &item) { return file.sectionExists(item.name); });
}

QString noLayoutMessage()
{
    return QStringLiteral("还没有保存过票据格式，请先用票样设置设置并保存票据格式！");
}

bool writeLayout(const LayoutUpdate &update, const QString &path)
{
    // Must come before the IniFile below and live until the function returns; otherwise a receipt
    // number stored in between could be overwritten with an older one.
    const LayoutFileLock lock(path);
    if (!lock.isLocked())
        return false;
    QList<text::IniFile::Value> values;
    const auto add = [&values](const QString &section, const char *key, int value) {
        values.append({section, QString::fromLatin1(key), QString::number(value)});
    };
    // The paper width and the panel width it was set with belong together, so they are written as
    // a pair or both left alone. The height follows the same rule.
    if (update.widthMm) {
        add(paperSection(), "W", *update.widthMm);
        add(paperSection(), "pmW", update.panelWidthPx);
    }
    if (update.heightMm) {
        add(paperSection(), "H", *update.heightMm);
        add(paperSection(), "pmH", update.panelHeightPx);
    }
    add(offsetSection(), "X", update.offset.x);
    add(offsetSection(), "Y", update.offset.y);
    // Walks the table rather than the update, so a name the table does not know is never written,
    // and an item missing from the update keeps its stored place.
    for (const LayoutItem &item : layoutItems()) {
        const auto found = update.items.constFind(item.name);
        if (found == update.items.constEnd())
            continue;
        add(item.name, "X", found->x);
        add(item.name, "Y", found->y);
    }
    text::IniFile file(path);
    return file.writeStrings(values);
}

} // namespace receipts
