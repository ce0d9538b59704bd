#include "modules/dtsf/countercash/U_countercash.h"

#include "runtime/U_subsoft.h"
#include "runtime/billing/journal.h"
#include "runtime/billing/plantables.h"
#include "runtime/clock.h"
#include "runtime/entrychecks.h"
#include "runtime/formhelpers.h"
#include "runtime/guardedbatch.h"
#include "runtime/moduleentry.h"
#include "runtime/querypage.h"
#include "runtime/receipts/amountwords.h"
#include "runtime/receipts/layout.h"
#include "runtime/receipts/receiptnumber.h"
#include "runtime/receipts/receiptpage.h"
#include "runtime/servererrors.h"

#include "platform/db/dberror.h"
#include "platform/db/decimal.h"
#include "platform/ui/dialogs.h"
#include "platform/ui/printjob.h"
#include "platform/ui/stringgrid.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDate>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMap>
#include <QPushButton>
#include <QRadioButton>
#include <QScopeGuard>
#include <QSet>
#include <QTabWidget>
#include <QVBoxLayout>

namespace {

// The 35 columns of the bill list; grid column n shows the n-th.
const QStringList kBillColumns = QStringLiteral(
    "收费与否,用户编号,水表编号,用户姓名,所属总表,用水性质,本组序号,始抄月份,终抄月份,上期示数,"
    "本期示数,抄表水量,贴补水量,水费单价,抄表水费,容量水费,水资源费,最低水费,排污水费,上期欠费,"
    "滞纳金,本期金额,扣除预存,开票金额,预存余额,累积欠费,抄表人员,报修电话,收费人员,时间跨度,"
    "制据日期,抄表计划,票据编号,票据状态,贴补说明").split(u',');
enum BillColumn {
    kPaid = 1,
    kCustomer = 2,
    kMeter = 3,
    kHolder = 4,
    kGroup = 5,
    kLateFee = 21,
    kTotal = 22,
    kAmount = 24,
    kCarried = 26,
    kPlan = 32,
};

const QString kDayListColumns =
    QStringLiteral(" SELECT 类型,用户编号,户主姓名,收费人,收费方式,结算方式,收费类型,收款金额,票据编号,"
                   "票据状态,收款时间,备注,收款交接 FROM ");
const QString kCustomerColumns =
    QStringLiteral("select a.供电户号,a.用户编号,a.户主姓名,a.联系人,b.水表编号,a.本组序号,a.联系电话,"
                   "a.家庭住址,a.安装日期 from H_用户信息 as a,G_抄表信息 as b where a.用户编号=b.用户编号 ");
const QStringList kCustomerFields = {QStringLiteral("户主姓名"), QStringLiteral("供电户号"),
                                     QStringLiteral("本组序号")};
const QString kDateFormat = QStringLiteral("yyyy/MM/dd");
// 收费人 of the journal and 收费人员 of a plan's bill row hold 16 characters.
constexpr int kCashierWidth = 16;
// How long the check of the listed bills waits for another workstation's lock (seconds).
constexpr int kQuickLockWait = 1;
const QString kBillsChangedRefusal =
    QStringLiteral("所收欠费已被其他工作站收取或已重新开票，本次收费没有入账！");

// The cashier's message for receipts not printed, with the reason when it is known.
QString notPrintedMessage(const QString &reason)
{
    const QString message = QStringLiteral("打印机不可用或打印失败，票据没有打印，本次收费没有入账！");
    return reason.isEmpty() ? message : message + u'\n' + reason;
}

QString billSelect(const QString &prefix = {})
{
    QStringList columns;
    for (const QString &column : kBillColumns)
        columns << prefix + column;
    return QStringLiteral("select ") + columns.join(u',');
}

// The customer numbers of the search text: each text before a "/", and the text after
// the last one. A blank token is skipped; the others are used as they stand.
QStringList searchTokens(const QString &text)
{
    QStringList tokens;
    for (const QString &token : text.split(u'/')) {
        if (!token.trimmed().isEmpty())
            tokens << token;
    }
    return tokens;
}

QLineEdit *readOnlyEdit(QWidget *parent, const char *name)
{
    auto *edit = newEdit(parent, name, true);
    edit->setText(QStringLiteral("0"));
    edit->setMaximumWidth(80);
    return edit;
}

void addCaptioned(QHBoxLayout *row, const QString &caption, QWidget *control)
{
    row->addWidget(new QLabel(caption, control->parentWidget()));
    row->addWidget(control);
}

QGroupBox *gridBox(QWidget *parent, const QString &caption, ui::StringGrid *&grid,
                   const char *gridName)
{
    auto *box = new QGroupBox(caption, parent);
    grid = named(new ui::StringGrid(box), gridName);
    (new QVBoxLayout(box))->addWidget(grid);
    return box;
}

} // namespace

TCountercashFrm::TCountercashFrm()
{
    setObjectName(QStringLiteral("CountercashFrm"));
    PageControl = named(new QTabWidget(this), "PageControl");
    (new QVBoxLayout(this))->addWidget(PageControl);
    createCollectionPage();
    createDayListPage();
    createCustomerPage();
    connectHandlers();
}

TCountercashFrm::~TCountercashFrm() = default;

void TCountercashFrm::createCollectionPage()
{
    Sheet_A = named(new QWidget(PageControl), "Sheet_A");
    PageControl->addTab(Sheet_A, QStringLiteral("坐收水费"));
    auto *page = new QVBoxLayout(Sheet_A);

    auto *search = new QHBoxLayout;
    auto *kind = new QGroupBox(QStringLiteral("输入查询条件"), Sheet_A);
    auto *kindRow = new QHBoxLayout(kind);
    kindRow->addWidget(RadBox_AB = named(new QRadioButton(QStringLiteral("用户编号"), kind),
                                         "RadBox_AB"));
    kindRow->addWidget(RadBox_AC = named(new QRadioButton(QStringLiteral("供电户号"), kind),
                                         "RadBox_AC"));
    RadBox_AB->setChecked(true);
    auto *textBox = new QGroupBox(QStringLiteral("输入查询条件"), Sheet_A);
    (new QHBoxLayout(textBox))->addWidget(Edit_AA = newEdit(textBox, "Edit_AA"));
    search->addWidget(kind);
    search->addWidget(textBox, 1);
    search->addWidget(Bt_AA = named(new QPushButton(QStringLiteral("查询"), Sheet_A), "Bt_AA"));
    search->addWidget(Bt_AB = named(new QPushButton(QStringLiteral("关闭"), Sheet_A), "Bt_AB"));
    page->addLayout(search);
    auto *hintLine = new QLabel(
        QStringLiteral("     说明：输入格式为106453/   如输入100723/100643/则查询100723和100643两个用户"),
        Sheet_A);
    markAsHelp(hintLine);
    page->addWidget(hintLine);

    auto *details = new QHBoxLayout;
    addCaptioned(details, QStringLiteral("户主姓名："), Edit_AB = newEdit(Sheet_A, "Edit_AB", true));
    addCaptioned(details, QStringLiteral("水表编号："), Edit_AC = newEdit(Sheet_A, "Edit_AC", true));
    addCaptioned(details, QStringLiteral("所属总表："), Edit_AD = newEdit(Sheet_A, "Edit_AD", true));
    addCaptioned(details, QStringLiteral("开票金额："), Edit_AJ = newEdit(Sheet_A, "Edit_AJ", true));
    page->addLayout(details);
    page->addWidget(gridBox(Sheet_A, QStringLiteral("待收水费用户"), SGrid_A, "SGrid_A"), 1);

    auto *bottom = new QHBoxLayout;
    auto *counts = new QGroupBox(Sheet_A);
    auto *countRow = new QHBoxLayout(counts);
    addCaptioned(countRow, QStringLiteral("应收户数："), Edit_AE = readOnlyEdit(counts, "Edit_AE"));
    addCaptioned(countRow, QStringLiteral("应收金额："), Edit_AF = readOnlyEdit(counts, "Edit_AF"));
    addCaptioned(countRow, QStringLiteral("已收户数："), Edit_AG = readOnlyEdit(counts, "Edit_AG"));
    addCaptioned(countRow, QStringLiteral("已收金额："), Edit_AH = readOnlyEdit(counts, "Edit_AH"));
    auto *cash = new QGroupBox(QStringLiteral("水费收取"), Sheet_A);
    auto *cashRow = new QHBoxLayout(cash);
    addCaptioned(cashRow, QStringLiteral("实收金额："), Edit_AK = newEdit(cash, "Edit_AK"));
    Edit_AK->setText(QStringLiteral("0"));
    Edit_AK->setMinimumWidth(90);
    entry::selectWholeOnFocus({Edit_AK});
    cashRow->addWidget(Bt_AD = named(new QPushButton(QStringLiteral("收取水费"), cash), "Bt_AD"));
    auto *numbers = new QGroupBox(QStringLiteral("票据编号设置"), Sheet_A);
    auto *numberRow = new QHBoxLayout(numbers);
    addCaptioned(numberRow, QStringLiteral("当前票据编号："), Edit_AI = newEdit(numbers, "Edit_AI"));
    Edit_AI->setMinimumWidth(110);
    numberRow->addWidget(Bt_AC = named(new QPushButton(QStringLiteral("设置票据编号"), numbers),
                                       "Bt_AC"));
    numberRow->addWidget(RadBox_AA = named(new QCheckBox(QStringLiteral("打印票据背景"), numbers),
                                           "RadBox_AA"));
    markAsWarning(RadBox_AA);
    bottom->addWidget(counts, 1);
    bottom->addWidget(cash);
    bottom->addWidget(numbers);
    page->addLayout(bottom);

    Et_PrtTm = newEdit(Sheet_A, "Et_PrtTm", true);
    Et_PrtTm->hide();
}

void TCountercashFrm::createDayListPage()
{
    Sheet_B = named(new QWidget(PageControl), "Sheet_B");
    PageControl->addTab(Sheet_B, QStringLiteral("收费明细"));
    auto *page = new QVBoxLayout(Sheet_B);
    auto *top = new QHBoxLayout;
    DtEdit_BA = newEdit(Sheet_B, "DtEdit_BA");
    DtEdit_BA->setInputMask(QStringLiteral("0000/99/99; "));
    DtEdit_BA->setText(workstation::today().toString(kDateFormat));
    addCaptioned(top, QStringLiteral("查询日期："), DtEdit_BA);
    top->addWidget(Bt_BB = named(new QPushButton(QStringLiteral("查询"), Sheet_B), "Bt_BB"));
    top->addWidget(Bt_BA = named(new QPushButton(QStringLiteral("关闭"), Sheet_B), "Bt_BA"));
    top->addStretch();
    page->addLayout(top);
    page->addWidget(gridBox(Sheet_B, QStringLiteral("待收水费用户"), SGrid_B, "SGrid_B"), 1);
}

void TCountercashFrm::createCustomerPage()
{
    Sheet_C = named(new QWidget(PageControl), "Sheet_C");
    PageControl->addTab(Sheet_C, QStringLiteral("用户信息查询"));
    auto *page = new QVBoxLayout(Sheet_C);
    auto *top = new QHBoxLayout;
    CmbBox_CA = named(new QComboBox(Sheet_C), "CmbBox_CA");
    CmbBox_CA->addItems(kCustomerFields);
    addCaptioned(top, QStringLiteral("查询条件："), CmbBox_CA);
    addCaptioned(top, QStringLiteral("查询值："), Edit_CA = newEdit(Sheet_C, "Edit_CA"));
    top->addWidget(Bt_CA = named(new QPushButton(QStringLiteral("查询"), Sheet_C), "Bt_CA"));
    top->addStretch();
    page->addLayout(top);
    page->addWidget(gridBox(Sheet_C, QStringLiteral("用户信息明细"), SGrid_C, "SGrid_C"), 1);
    auto *bottom = new QHBoxLayout;
    addCaptioned(bottom, QStringLiteral("用户编号："), Edit_CC = newEdit(Sheet_C, "Edit_CC"));
    addCaptioned(bottom, QStringLiteral("供电户号："), Edit_CB = newEdit(Sheet_C, "Edit_CB"));
    bottom->addWidget(Bt_CB = named(new QPushButton(QStringLiteral("修改供电户号"), Sheet_C),
                                    "Bt_CB"));
    bottom->addStretch();
    page->addLayout(bottom);
}

void TCountercashFrm::connectHandlers()
{
    bindPageShow(this, PageControl, Sheet_A, &TCountercashFrm::Sheet_AShow);
    bindPageShow(this, PageControl, Sheet_B, &TCountercashFrm::Sheet_BShow);
    bindPageShow(this, PageControl, Sheet_C, &TCountercashFrm::Sheet_CShow);
    bind(Bt_AA, &QPushButton::clicked, &TCountercashFrm::Bt_AAClick);
    // The cashier types the numbers and presses Enter, as in every search box.
    bind(Edit_AA, &QLineEdit::returnPressed, &TCountercashFrm::Bt_AAClick);
    bind(SGrid_A, &ui::StringGrid::cellClicked, &TCountercashFrm::SGrid_AClick);
    bind(Bt_AC, &QPushButton::clicked, &TCountercashFrm::Bt_ACClick);
    bind(Bt_AD, &QPushButton::clicked, &TCountercashFrm::Bt_ADClick);
    bind(Bt_BB, &QPushButton::clicked, &TCountercashFrm::Bt_BBClick);
    bind(Bt_CA, &QPushButton::clicked, &TCountercashFrm::Bt_CAClick);
    bind(SGrid_C, &ui::StringGrid::cellClicked, &TCountercashFrm::SGrid_CClick);
    bind(SGrid_C, &ui::StringGrid::cellDoubleClicked, &TCountercashFrm::SGrid_CDblClick);
    bind(Bt_CB, &QPushButton::clicked, &TCountercashFrm::Bt_CBClick);
    for (QPushButton *close : {Bt_AB, Bt_BA})
        bind(close, &QPushButton::clicked, &TCountercashFrm::Bt_ABClick);
}

void TCountercashFrm::openModule()
{
    // The year's journal is made when missing, so the count works on New Year's Day.
    countToday();
    FormShow();
    PageControl->setCurrentWidget(Sheet_A);
    Sheet_AShow();
}

// --- helpers ----------------------------------------------------------------------

void TCountercashFrm::refill(const QString &statement, ui::StringGrid *grid)
{
    LogAndOpen(OperatorName, *pQuery, statement);
    FillGridFromDataSet(*pQuery, grid);
}

QString TCountercashFrm::cell(int row, int column) const
{
    return SGrid_A->cell(column, row);
}

QList<int> TCountercashFrm::listedRows() const
{
    QList<int> rows;
    for (int row = 1; row <= m_listedCount; ++row)
        rows << row;
    return rows;
}

void TCountercashFrm::countToday()
{
    // The day and its journal from one reading of the clock that dates the receipts.
    const QDate today = workstation::today();
    const QString journal = billing::ensureJournal(*pQuery, today);
    LogAndOpen(OperatorName, *pQuery,
               QStringLiteral("SELECT COUNT(*) AS Sfrs ,SUM(收款金额) AS Skje FROM ") + journal
                   + QStringLiteral(" WHERE not(类型='作废') and 收费人 = ") + quoted(OperatorName)
                   + QStringLiteral(" AND 收款时间 = ") + quoted(today.toString(kDateFormat)));
    Edit_AE->setText(QStringLiteral("0"));
    Edit_AF->setText(QStringLiteral("0"));
    Edit_AG->setText(pQuery->isEmpty() ? QString() : pQuery->field(0).asString());
    Edit_AH->setText(pQuery->isEmpty() ? QString() : pQuery->field(1).asString());
}

void TCountercashFrm::showDetails(int row)
{
    Edit_AB->setText(cell(row, kHolder));
    Edit_AC->setText(cell(row, kMeter));
    Edit_AD->setText(cell(row, kGroup));
    Edit_AJ->setText(cell(row, kAmount));
}

// The amount due is summed exactly; a bill the receipt cannot hold is refused when
// the cash is taken, before anything is printed.
void TCountercashFrm::showAmountDue()
{
    int count = 0;
    db::Decimal total;
    for (int row : listedRows()) {
        const QString amount = cell(row, kAmount).trimmed();
        if (amount.isEmpty() || cell(row, kPaid).trimmed() != u"未收")
            continue;
        ++count;
        if (const std::optional<db::Decimal> value = db::Decimal::parse(amount))
            total += *value;
    }
    Edit_AE->setText(QString::number(count));
    Edit_AF->setText(total.toString());
    Edit_AK->setText(total.toString());
}

// --- page 坐收水费 ------------------------------------------------------------------

void TCountercashFrm::FormShow()
{
    SGrid_A->setColCount(kBillColumns.size() + 1);
    SGrid_A->setRowCount(2);
    SGrid_A->setColumnWidth(0, 10);
    for (int col = 1; col <= kBillColumns.size(); ++col) {
        SGrid_A->setCell(col, 0, kBillColumns.at(col - 1));
        SGrid_A->setColumnWidth(col, 70);
    }
    SGrid_A->clearRow(1);
    m_listedCount = 0;
}

void TCountercashFrm::Sheet_AShow()
{
    m_loadedNumber = receipts::storedReceiptNumber();
    Edit_AI->setText(m_loadedNumber);
}

void TCountercashFrm::Bt_AAClick()
{
    const QString text = trimmedText(Edit_AA);
    if (text.isEmpty()) {
        ShowMessageBox(QStringLiteral("请输入用户编号信息后再进行查询！"), QStringLiteral("收费提示"),
                       ui::MbOk);
        return;
    }
    const QStringList tokens = searchTokens(text);
    if (tokens.isEmpty()) {
        ShowMessageBox(QStringLiteral("请输入用户编号信息后再进行查询！"), QStringLiteral("收费提示"),
                       ui::MbOk);
        return;
    }
    QStringList branches;
    QString statement;
    if (RadBox_AC->isChecked()) {
        for (const QString &token : tokens) {
            branches << QStringLiteral("a.收费与否='未收' and b.供电户号=") + quoted(token);
        }
        statement = billSelect(QStringLiteral("a."))
            + QStringLiteral(" from K_欠费用户 as a inner join H_用户信息 as b on a.用户编号=b.用户编号 "
                             "where ");
    } else {
        for (const QString &token : tokens)
            branches << QStringLiteral("收费与否='未收' and 用户编号=") + quoted(token);
        statement = billSelect() + QStringLiteral(" from K_欠费用户 where ");
    }
    LogAndOpen(OperatorName, *pQuery, statement + branches.join(QStringLiteral(" or ")));
    m_listedCount = pQuery->recordCount();
    FillGridFromDataSet(*pQuery, SGrid_A);
    showDetails(1);
    showAmountDue();
}

void TCountercashFrm::SGrid_AClick()
{
    const int row = pickedRow(SGrid_A);
    if (row >= 0)
        showDetails(row);
}

void TCountercashFrm::Bt_ACClick()
{
    const std::optional<QString> number =
        ui::inputBox(QStringLiteral("输入信息"),
                     QStringLiteral("请再下面输入框中输入需要打印的首张票据编号！"),
                     QStringLiteral("0"));
    Edit_AI->setText(number.value_or(QStringLiteral("0")));
}

void TCountercashFrm::Bt_ADClick()
{
    // The receipt's day, the journal it goes into and the cashier's count of the day
    // come from the one workstation clock. Dated by the server's clock, a receipt taken
    // at 23:59 on 31 December with the server already past midnight went into this
    // year's journal dated next year, where no posting of either day finds it.
    m_collectedOn = workstation::today();
    Et_PrtTm->setText(m_collectedOn.toString(QStringLiteral("yyyy-MM-dd")));
    if (trimmedText(Edit_AE).toInt() == 0 || m_listedCount == 0) {
        showTip(QStringLiteral("请先查询除需要收费的用户！"));
        return;
    }
    const std::optional<db::Decimal> due = db::Decimal::parse(trimmedText(Edit_AF));
    const std::optional<db::Decimal> tendered = db::Decimal::parse(trimmedText(Edit_AK));
    if (const auto problem = billing::centsProblem(QStringLiteral("实收金额"), trimmedText(Edit_AK));
        problem || !tendered) {
        showTip(problem.value_or(QStringLiteral("实收金额必须是数字！")));
        Edit_AK->setFocus();
        return;
    }
    if (!due || *tendered < *due) {
        showTip(QStringLiteral("你实收的金额小于应收的金额，请重新收取费用！"));
        return;
    }
    if (!readyToCollect())
        return;
    // Nothing is held while the cashier reads the change: the bills are claimed only
    // once it is answered, in a batch that waits on no person.
    ShowMessageBox(QStringLiteral("应找你余额【") + (*tendered - *due).toString()
                       + QStringLiteral("】元， 点击确定开始打印！"),
                   QStringLiteral("提示"), ui::MbOk);
    // The receipt number file and the posted bills are let go however the collection
    // ends; a posting not kept by then is undone.
    const auto release = qScopeGuard([this] { releaseCollection(); });
    const std::optional<qint64> first = claimReceiptNumber();
    if (!first)
        return;
    m_firstNumber = *first;
    if (RvSystemAPrint())
        RvSystemAAfterPrint();
}

// --- checks before printing -------------------------------------------------------

bool TCountercashFrm::readyToCollect()
{
    if (OperatorName.size() > kCashierWidth) {
        showTip(QStringLiteral("操作员名称超过%1个字符，不能记入收费记录，请联系系统管理员！")
                    .arg(kCashierWidth));
        return false;
    }
    for (int row : listedRows()) {
        if (!receipts::fitsDigitBoxes(cell(row, kAmount))) {
            showTip(QStringLiteral("水表【%1】的开票金额【%2】不是0到99999的整元金额，不能打印票据，"
                                   "请核对该欠费后再收费！")
                        .arg(cell(row, kMeter).trimmed(), cell(row, kAmount).trimmed()));
            return false;
        }
    }
    if (const QString problem = receipts::printProblem(RadBox_AA->isChecked());
        !problem.isEmpty()) {
        showTip(problem);
        return false;
    }
    if (!findBillTables())
        return false;
    const QString numberProblem =
        receipts::receiptNumberProblem(numberToUse(receipts::storedReceiptNumber()),
                                       int(listedRows().size()));
    if (!numberProblem.isEmpty()) {
        showTip(numberProblem);
        Edit_AI->setFocus();
        return false;
    }
    // The change is announced only to a cashier whose printer can take the receipts.
    if (const QString problem = ui::defaultPrinterProblem(); !problem.isEmpty()) {
        showTip(notPrintedMessage(problem));
        return false;
    }
    // Made before the batch: creating a table inside it would commit half of it.
    m_journal = billing::ensureJournal(*pQuery, m_collectedOn);
    return billsStillAsListed();
}

// The listed bills are still open as shown and no other workstation is collecting
// them: checked under their locks, let go at once, so that what would refuse the
// posting refuses it before the change is announced.
bool TCountercashFrm::billsStillAsListed()
{
    try {
        LogAndExec(OperatorName, *pQuery,
                   guard::resetVariable(QStringLiteral("@wh_open"))
                       + guard::lockIntoWaiting(QStringLiteral("@wh_open"), QStringLiteral("count(*)"),
                                                listedBills(), kQuickLockWait)
                       + guard::refuseUnless(QStringLiteral("@wh_open = %1").arg(listedRows().size()),
                                             kBillsChangedRefusal));
        return true;
    } catch (const db::DbError &error) {
        return showRefusal(error);
    }
}

// A refusal of the bills' check or of the posting, said to the cashier; false. Any other
// failure is raised.
bool TCountercashFrm::showRefusal(const db::DbError &error)
{
    if (guard::isRefusal(error)) {
        showTip(QStringLiteral("以下水表的欠费已被收取或已重新开票：%1，请重新查询后再收费！")
                    .arg(changedBills()));
        Bt_AAClick();
    } else if (guard::isLockConflict(error)) {
        showTip(guard::lockConflictMessage());
    } else {
        throw error;
    }
    return false;
}

// The receipt number the collection starts from: the box, or the number stored now when
// the box still shows what the page read (another window of this workstation may have
// used numbers since); a number the cashier set stays as set.
QString TCountercashFrm::numberToUse(const QString &stored) const
{
    return trimmedText(Edit_AI) == m_loadedNumber ? stored : Edit_AI->text();
}

bool TCountercashFrm::findBillTables()
{
    const billing::Runner run{OperatorName, true};
    QMap<QString, QString> tables;
    m_billTables.clear();
    for (int row : listedRows()) {
        const QString planName = cell(row, kPlan).trimmed();
        if (!tables.contains(planName)) {
            const std::optional<billing::Plan> plan = billing::findPlan(run, *pQuery, planName);
            if (!plan || !plan->hasTables()) {
                showTip(QStringLiteral("水表【%1】所属的抄表计划【%2】已经不存在，不能收取该欠费！")
                            .arg(cell(row, kMeter).trimmed(), planName));
                return false;
            }
            tables.insert(planName, plan->billTable());
        }
        m_billTables << tables.value(planName);
    }
    return true;
}

// The open bill of a listed row as the list showed it: the same meter and plan, still
// 未收, with the late fee, total, invoice and remainder shown. A late fee switched on or
// off or a corrected reading elsewhere changes one of them, and the receipt printed from
// the list would no longer be what is posted.
QString TCountercashFrm::listedBill(int row) const
{
    const auto figure = [this, row](const QString &column, int gridColumn) {
        const QString value = cell(row, gridColumn).trimmed();
        return column + QStringLiteral("<=>")
            + (value.isEmpty() ? QStringLiteral("null") : quoted(value));
    };
    return QStringLiteral("(水表编号=%1 and 抄表计划=%2 and %3 and %4 and %5 and %6)")
        .arg(quoted(cell(row, kMeter)), quoted(cell(row, kPlan)),
             figure(QStringLiteral("滞纳金"), kLateFee), figure(QStringLiteral("本期金额"), kTotal),
             figure(QStringLiteral("开票金额"), kAmount),
             figure(QStringLiteral("累积欠费"), kCarried));
}

QString TCountercashFrm::listedBills() const
{
    QStringList bills;
    for (int row : listedRows())
        bills << listedBill(row);
    return QStringLiteral("K_欠费用户 where 收费与否='未收' and (") + bills.join(QStringLiteral(" or "))
        + u')';
}

// Which listed bills are no longer open as shown, as a list of meters.
QString TCountercashFrm::changedBills()
{
    LogAndOpen(OperatorName, *pQuery,
               QStringLiteral("select 水表编号,抄表计划 from ") + listedBills());
    const auto key = [](const QString &meter, const QString &plan) {
        return meter.trimmed() + u'\n' + plan.trimmed();
    };
    QSet<QString> open;
    for (pQuery->first(); !pQuery->eof(); pQuery->next())
        open << key(pQuery->field(0).asString(), pQuery->field(1).asString());
    QStringList changed;
    for (int row : listedRows()) {
        if (!open.contains(key(cell(row, kMeter), cell(row, kPlan))))
            changed << cell(row, kMeter).trimmed();
    }
    return changed.join(u'、');
}

// The first receipt number of this collection, with the receipt number file locked
// until the next number is stored.
std::optional<qint64> TCountercashFrm::claimReceiptNumber()
{
    m_claim.reset();
    m_claim = std::make_unique<receipts::ReceiptNumberClaim>();
    if (!m_claim->isLocked()) {
        showTip(m_claim->problem());
        m_claim.reset();
        return std::nullopt;
    }
    // Another window of this workstation may have used numbers since this page read
    // the file; a number the cashier set stays as set.
    const QString stored = m_claim->stored();
    if (numberToUse(stored) != Edit_AI->text()) {
        Edit_AI->setText(stored);
        m_loadedNumber = stored;
    }
    const QString problem =
        receipts::receiptNumberProblem(Edit_AI->text(), int(listedRows().size()));
    if (!problem.isEmpty()) {
        m_claim.reset();
        showTip(problem);
        Edit_AI->setFocus();
        return std::nullopt;
    }
    return receipts::parseReceiptNumber(Edit_AI->text());
}

// --- printing and posting ---------------------------------------------------------

// Paints the receipts for the default printer; the job is handed to its queue by the
// posting. False, with the cashier told, when nothing could be painted.
bool TCountercashFrm::RvSystemAPrint()
{
    const receipts::Layout layout = receipts::readLayout();
    QList<receipts::ReceiptContent> receiptList;
    for (int row : listedRows()) {
        const auto columnCell = [this, row](const QString &column) {
            return cell(row, kBillColumns.indexOf(column) + 1);
        };
        receiptList << receipts::billReceipt(receipts::Counter, columnCell, OperatorName,
                                             Et_PrtTm->text());
    }
    m_receipts = std::make_unique<receipts::DirectReceipts>(
        QStringLiteral("坐收水费"),
        receipts::composePages(layout, receiptList, RadBox_AA->isChecked()));
    if (m_receipts->render())
        return true;
    const QString problem = m_receipts->problem();
    releaseCollection();
    showTip(notPrintedMessage(problem));
    return false;
}

// The posting, kept only when the receipts' job was accepted: the bills are claimed and
// posted in one batch, the next receipt number stored, the job handed to the printer's
// queue (which takes or refuses it at once), and only then the posting committed. No
// person decides while the posting is held; a workstation that stops meanwhile has it
// ended by the server (db::MariaDbConnection::kIdleHoldSeconds).
void TCountercashFrm::RvSystemAAfterPrint()
{
    const qsizetype count = listedRows().size();
    if (!holdPosting())
        return;
    // Stored before the job is sent: a number that may reach the paper is never given
    // again, even when the program stops before the posting is kept.
    const qint64 next = m_firstNumber + count;
    if (!m_claim->store(next)) {
        releaseCollection();
        showTip(QStringLiteral("下一张票据编号%1无法保存到票据设置文件，票据没有打印，本次收费没有入账！"
                               "请检查票据设置文件后再收费。")
                    .arg(next));
        return;
    }
    Edit_AI->setText(QString::number(next));
    m_loadedNumber = Edit_AI->text();
    if (!m_receipts->submit()) {
        m_posting->rollback();
        // Refused outright, the job printed nothing: its numbers are given again.
        if (m_receipts->refused() && m_claim->store(m_firstNumber)) {
            Edit_AI->setText(QString::number(m_firstNumber));
            m_loadedNumber = Edit_AI->text();
        }
        const QString problem = m_receipts->problem();
        const bool mayPrint = !m_receipts->refused();
        releaseCollection();
        showTip(notPrintedMessage(problem)
                + (mayPrint ? QStringLiteral("\n如果仍然打印出了票据，请不要交给用户，将其作废！")
                            : QString()));
        return;
    }
    Posting posting = Posting::Kept;
    try {
        m_posting->commit();
    } catch (const db::DbError &) {
        posting = postingAfterLostCommit();
    }
    releaseCollection();
    if (posting == Posting::Undone) {
        showTip(QStringLiteral("与数据库服务器的连接中断（服务器停止响应、网络中断或本工作站停顿过久），"
                               "本次收费没有入账！请不要把刚打印的票据交给用户，将其作废，"
                               "重新查询后再收费。"));
        Bt_AAClick();
        return;
    }
    // The posting's own result, the empty bill list.
    FillGridFromDataSet(*pQuery, SGrid_A);
    m_listedCount = 0;
    Edit_AK->setText(QStringLiteral("0"));
    if (posting == Posting::Unknown) {
        showTip(QStringLiteral("打印票据时与服务器的连接中断，无法确认本次收费是否已经入账！请保留刚打印的"
                               "票据和所收现金，连接恢复后在【收费明细】中查询：查到票据编号%1起的%2张"
                               "收费记录即已入账，查不到请收回票据后重新收费。")
                    .arg(m_firstNumber)
                    .arg(count));
        return;
    }
    // The collection is kept: a connection lost on the refresh after it says so.
    try {
        countToday();
    } catch (const db::DbError &error) {
        if (!isConnectionLost(error))
            throw;
        showTip(QStringLiteral("本次收费已经入账（票据编号%1起%2张）。随后与数据库服务器的连接中断，"
                               "已收户数和已收金额没有刷新，连接恢复后重新查询即可，不要重复收费！")
                    .arg(m_firstNumber)
                    .arg(count));
    }
}

// Claims and posts every listed bill under its lock, as one batch left open: whatever
// refuses the posting (a bill collected or re-billed elsewhere since the check, a bill
// another workstation is collecting, a lost server) refuses it before anything is sent
// to the printer.
bool TCountercashFrm::holdPosting()
{
    m_posting = std::make_unique<guard::HeldBatch>(OperatorName, *pQuery);
    try {
        m_posting->run(postingStatement());
        return true;
    } catch (const db::DbError &error) {
        releaseCollection();
        return showRefusal(error);
    }
}

void TCountercashFrm::releaseCollection()
{
    m_posting.reset();
    m_claim.reset();
}

// Whether the journal holds this collection's receipts, once the lost session's
// transaction has ended: locking the listed bills waits for it, kept or undone, so the
// answer is final. Unknown while the server cannot be reached.
TCountercashFrm::Posting TCountercashFrm::postingAfterLostCommit()
{
    QStringList bills;
    QStringList receiptRows;
    qint64 number = m_firstNumber;
    for (int row : listedRows()) {
        const QString meter = quoted(cell(row, kMeter).trimmed());
        const QString plan = quoted(cell(row, kPlan).trimmed());
        bills << QStringLiteral("(水表编号=%1 and 抄表计划=%2)").arg(meter, plan);
        receiptRows << QStringLiteral("(备注=%1 and 收费类型=%2 and 票据编号=%3)")
                           .arg(meter, plan, quoted(QString::number(number++)));
    }
    // A query of its own: the posting's result stays for the bill list.
    db::Query check(pQuery->connection());
    try {
        LogAndOpen(OperatorName, check,
                   guard::lockInto(QStringLiteral("@wh_open"), QStringLiteral("count(*)"),
                                   QStringLiteral("K_欠费用户 where ") + bills.join(u" or "))
                       + QStringLiteral("select count(*) from %1 where 收费人=%2 and 收费方式='坐收' "
                                        "and (%3)")
                             .arg(m_journal, quoted(OperatorName), receiptRows.join(u" or ")));
        const qint64 found = check.field(0).asInteger();
        if (found == bills.size())
            return Posting::Kept;
        if (found == 0)
            return Posting::Undone;
    } catch (const db::DbError &) {
        // The server is still out of reach.
    }
    return Posting::Unknown;
}

// The whole posting in one batch: every listed bill locked and re-checked first (still
// 未收 as listed), then per bill its journal row, its plan row and the removal of the
// open bill; the batch ends with the empty bill list, and stays open until the receipts
// are printed. The plan row takes the figures of the open bill it collects: a late fee
// lives only on the open bill, and a reprint or the next plan reads the plan row.
QString TCountercashFrm::postingStatement() const
{
    const QList<int> rows = listedRows();
    QString statement =
        guard::resetVariable(QStringLiteral("@wh_open"))
        + guard::lockInto(QStringLiteral("@wh_open"), QStringLiteral("count(*)"), listedBills())
        + guard::refuseUnless(QStringLiteral("@wh_open = %1").arg(rows.size()), kBillsChangedRefusal);
    const QString today = m_collectedOn.toString(kDateFormat);
    qint64 number = m_firstNumber;
    for (qsizetype i = 0; i < rows.size(); ++i, ++number) {
        const int row = rows.at(i);
        const QString meter = cell(row, kMeter).trimmed();
        const QString plan = cell(row, kPlan).trimmed();
        billing::JournalRow journalRow;
        journalRow.kind = QStringLiteral("已收");
        journalRow.customerNumber = cell(row, kCustomer).trimmed();
        journalRow.holderName = cell(row, kHolder).trimmed();
        journalRow.cashier = OperatorName;
        journalRow.method = QStringLiteral("坐收");
        journalRow.settlement = QStringLiteral("现金");
        journalRow.chargeType = plan;
        journalRow.amount = *db::Decimal::parse(cell(row, kAmount).trimmed());
        journalRow.receiptNumber = QString::number(number);
        journalRow.receiptState = QStringLiteral("已打印");
        journalRow.receivedAt = Et_PrtTm->text();
        journalRow.remark = meter;
        journalRow.handover = QStringLiteral("未入账");
        statement += billing::journalInsert(m_journal, journalRow)
            + QStringLiteral("update %1 a join K_欠费用户 k on k.水表编号=a.水表编号 and k.抄表计划=%2 "
                             "and k.收费与否='未收' set a.收费人员=%3,a.票据状态='已打印',"
                             "a.收费与否='已收',a.收费方式='坐收',a.制据日期=%4,a.票据编号=%5,"
                             "a.滞纳金=k.滞纳金,a.本期金额=k.本期金额,a.开票金额=k.开票金额,"
                             "a.累积欠费=k.累积欠费 where a.水表编号=%6;\n")
                  .arg(m_billTables.at(i), quoted(plan), quoted(OperatorName), quoted(today),
                       quoted(QString::number(number)), quoted(meter))
            + QStringLiteral("delete from K_欠费用户 where 水表编号=") + quoted(meter)
            + QStringLiteral(" and 抄表计划=") + quoted(plan) + QStringLiteral(" and 收费与否='未收';\n");
    }
    return statement + billSelect() + QStringLiteral(" from K_欠费用户 where 抄表计划 is null");
}

// --- page 收费明细 ------------------------------------------------------------------

void TCountercashFrm::Sheet_BShow()
{
    // A page left open over New Year shows the new year's journal, made when missing.
    const QString journal = billing::ensureJournal(*pQuery);
    refill(kDayListColumns + journal + QStringLiteral(" WHERE 用户编号 is null "), SGrid_B);
}

void TCountercashFrm::Bt_BBClick()
{
    const QString journal = billing::ensureJournal(*pQuery);
    refill(kDayListColumns + journal + QStringLiteral(" WHERE 收款时间 =") + quoted(DtEdit_BA->text())
               + QStringLiteral(" and 收费人=") + quoted(OperatorName) + u' ',
           SGrid_B);
    if (pQuery->isEmpty())
        return;
    db::Decimal total;
    for (int row = 1; row < SGrid_B->rowCount(); ++row)
        total += db::Decimal::parse(SGrid_B->cell(8, row).trimmed()).value_or(db::Decimal());
    const int sumRow = SGrid_B->rowCount();
    SGrid_B->setRowCount(sumRow + 1);
    SGrid_B->clearRow(sumRow);
    SGrid_B->setCell(1, sumRow, QStringLiteral("合计"));
    SGrid_B->setCell(8, sumRow, total.toString());
}

// --- page 用户信息查询 --------------------------------------------------------------

void TCountercashFrm::Sheet_CShow()
{
    Edit_CA->clear();
    refill(kCustomerColumns + QStringLiteral("and a.用户编号 is null"), SGrid_C);
}

void TCountercashFrm::Bt_CAClick()
{
    // The field becomes a column name: only the box's own items are taken.
    const QString field = querypage::pickedColumn(CmbBox_CA, kCustomerFields);
    const QString value = trimmedText(Edit_CA);
    if (field.isEmpty()) {
        showTip(QStringLiteral("选择需要查询水表的条件！"));
        return;
    }
    if (value.isEmpty()) {
        showTip(QStringLiteral("输入你需要查询的条件！"));
        return;
    }
    refill(kCustomerColumns + QStringLiteral("and a.") + field + QStringLiteral(" like ")
               + querypage::containsPattern(value) + QStringLiteral(" order by a.用户编号"),
           SGrid_C);
}

void TCountercashFrm::SGrid_CClick()
{
    const int row = pickedRow(SGrid_C);
    if (row < 0)
        return;
    Edit_CB->setText(SGrid_C->cell(1, row).trimmed());
    Edit_CC->setText(SGrid_C->cell(2, row).trimmed());
}

void TCountercashFrm::SGrid_CDblClick()
{
    const int row = pickedRow(SGrid_C);
    if (row < 0)
        return;
    const QString customer = SGrid_C->cell(2, row).trimmed();
    PageControl->setCurrentWidget(Sheet_A);
    Edit_AA->setText(customer + u'/');
}

void TCountercashFrm::Bt_CBClick()
{
    const QString number = trimmedText(Edit_CB);
    if (number.isEmpty()) {
        showTip(QStringLiteral("供电户号为空，不可进行修改！！"));
        return;
    }
    const QString customer = quoted(trimmedText(Edit_CC));
    refill(QStringLiteral("update H_用户信息 set 供电户号=") + quoted(number)
               + QStringLiteral(" where 用户编号=") + customer + QStringLiteral(";\n")
               + kCustomerColumns + QStringLiteral("and a.用户编号=") + customer
               + QStringLiteral(" order by a.用户编号"),
           SGrid_C);
    clearEdits({Edit_CB, Edit_CC});
}

void TCountercashFrm::Bt_ABClick()
{
    close();
}

WATER_MODULE(TCountercashFrm, "坐收水费")
