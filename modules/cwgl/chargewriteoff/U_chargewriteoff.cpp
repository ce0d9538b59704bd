/*
 * Lists one cashier's receipts of one day that are still 未入账 and marks them 已入账, on two tabs that
 * share one implementation and differ in the 类型 and 收费方式 they select and in one extra column set
 * by page B. query() fills the grid and keeps what it listed in Page::shown; post() works from
 * that record, not from the controls, and refuses when there is none. Each row is known by a
 * digest of its columns, so the server can compare the rows it locks with the rows the user saw.
 * Showing page A drops the record of both pages, and a new query must then come first.
 */
#include "modules/cwgl/chargewriteoff/U_chargewriteoff.h"

#include "runtime/U_subsoft.h"
#include "runtime/billing/journal.h"
#include "runtime/clock.h"
#include "runtime/dateentry.h"
#include "runtime/formhelpers.h"
#include "runtime/guardedbatch.h"
#include "runtime/moduleentry.h"
#include "runtime/reportgrid.h"

#include "platform/ui/stringgrid.h"

#include <QComboBox>
#include <QCryptographicHash>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QVBoxLayout>

namespace {

// These names serve both as grid headers and as the column list of the select, so they must be
// real journal columns, and their order fixes the column numbers below.
const QStringList kListColumns = {
    QStringLiteral("类型"),     QStringLiteral("用户编号"), QStringLiteral("户主姓名"),
    QStringLiteral("收费人"),   QStringLiteral("收费方式"), QStringLiteral("结算方式"),
    QStringLiteral("收费类型"), QStringLiteral("收款金额"), QStringLiteral("票据编号"),
    QStringLiteral("票据状态"), QStringLiteral("收款时间"), QStringLiteral("收款交接")};
// Grid columns of the data start at 1 because column 0 is a narrow margin: 收款金额 is entry 7 of the
// list and so stands in column 8.
constexpr int kKindColumn = 1;
constexpr int kAmountColumn = 8;

const QString kCountCaption = QStringLiteral("销账总笔数：");
const QString kTotalCaption = QStringLiteral("销账总金额：");
const QString kQueryFirst = QStringLiteral("请先查询要销账的收费记录！");
const QString kListChanged =
    QStringLiteral("收费记录在查询之后已经变化，本次没有销账，请重新查询后再销账！");

// A journal row has no key of its own: its identity is a digest of all its columns, so a
// row voided and another of the same amount added elsewhere is a different row.
QString identity()
{
    QStringList columns;
    // concat_ws skips nulls, which would let two different rows give the same text; ifnull puts
    // char(30) in their place, so null also differs from an empty value. char(31) keeps
    // neighbouring columns apart: 'ab','c' and 'a','bc' digest differently. Only the text before
    // the first space of each journalColumns() entry is used as the name.
    for (const QString &column : billing::journalColumns().split(u','))
        columns << QStringLiteral("ifnull(%1,char(30))").arg(column.section(u' ', 0, 0));
    return QStringLiteral("md5(concat_ws(char(31),") + columns.join(u',') + QStringLiteral("))");
}

// The listed rows as one text the server can compute for the rows it locks: their
// identities in order, digested.
QString fingerprint(QStringList identities)
{
    // The sort makes the digest independent of the order the list was read in. Identities are
    // lower-case hex, so this order agrees with the server's "order by" in post(). Equal rows give
    // equal identities and both stay in the text, so losing one of a pair still changes the
    // digest.
    identities.sort();
    return QString::fromLatin1(
        QCryptographicHash::hash(identities.join(u',').toLatin1(), QCryptographicHash::Md5)
            .toHex());
}

// Both grids before a query: the twelve column names and one empty row.
void resetGrid(ui::StringGrid *grid)
{
    grid->setColCount(kListColumns.size() + 1);
    grid->setRowCount(2);
    grid->setColumnWidth(0, 10);
    for (int col = 1; col <= kListColumns.size(); ++col) {
        grid->setColumnWidth(col, 70);
        // Header cell 1 takes entry 0 of the list, and so on up to cell 12.
        grid->setCell(col, 0, kListColumns[col - 1]);
    }
    grid->clearRow(1);
}

} // namespace

TChargewriteoffFrm::TChargewriteoffFrm()
{
    setObjectName(QStringLiteral("ChargewriteoffFrm"));
    // The tab widget must exist before the pages, which use it as parent and add themselves to it;
    // the handlers come last because they need the finished buttons.
    PageControl = named(new QTabWidget(this), "PageControl");
    (new QVBoxLayout(this))->addWidget(PageControl);
    createPageA();
    createPageB();
    connectHandlers();
}

// Builds one tab and hands its controls back by two ways: what query() and post() work on goes
// into page, the buttons go out through the reference parameters into the form's members. The
// object names are passed in because they differ per page and the tests find the controls by them.
QWidget *TChargewriteoffFrm::buildPage(Page &page, const char *pageName, const QString &caption,
                                       const char *dateName, const char *cashierName,
                                       const char *queryName, QPushButton *&query,
                                       const char *gridName, const char *countName,
                                       const char *totalName, const char *postName,
                                       QPushButton *&post, const char *closeName,
                                       QPushButton *&close)
{
    auto *sheet = named(new QWidget(PageControl), pageName);
    auto *top = new QHBoxLayout;
    top->addWidget(new QLabel(QStringLiteral("收费日期："), sheet));
    top->addWidget(page.date = newDateEdit(sheet, dateName));
    top->addWidget(new QLabel(QStringLiteral("收费人员："), sheet));
    // Picking only: a cashier is one of the operators.
    page.cashier = named(new QComboBox(sheet), cashierName);
    // Without free text the name sent to the journal is either an operator from the list or, with
    // nothing picked, empty.
    page.cashier->setEditable(false);
    page.cashier->setMinimumContentsLength(10);
    top->addWidget(page.cashier);
    top->addWidget(query = named(new QPushButton(QStringLiteral("查询"), sheet), queryName));
    top->addStretch();

    auto *list = new QGroupBox(QStringLiteral("收费明细"), sheet);
    page.grid = named(new ui::StringGrid(list), gridName);
    (new QVBoxLayout(list))->addWidget(page.grid);

    auto *bottom = new QHBoxLayout;
    bottom->addWidget(page.countLabel = named(new QLabel(kCountCaption + u'0', sheet), countName));
    bottom->addSpacing(40);
    bottom->addWidget(page.totalLabel = named(new QLabel(kTotalCaption + u'0', sheet), totalName));
    bottom->addStretch();
    bottom->addWidget(post = named(new QPushButton(QStringLiteral("坐收销账"), sheet), postName));
    bottom->addWidget(close = named(new QPushButton(QStringLiteral("关闭"), sheet), closeName));

    auto *layout = new QVBoxLayout(sheet);
    layout->addLayout(top);
    layout->addWidget(list, 1);
    layout->addLayout(bottom);
    PageControl->addTab(sheet, caption);
    return sheet;
}

void TChargewriteoffFrm::createPageA()
{
    // Page A selects rows with 类型 已收 and 收费方式 坐收; conditions() reads both values, so they decide
    // what is listed and what is posted.
    m_pageA.kind = QStringLiteral("已收");
    m_pageA.method = QStringLiteral("坐收");
    Sheet_A = buildPage(m_pageA, "Sheet_A", QStringLiteral("坐收客户水费销账"), "DtEdit_AA",
                        "CmbBox_AA", "Bt_AA", Bt_AA, "SGrid_A", "Lab_XzbsA", "Lab_XzjeA", "Bt_AB",
                        Bt_AB, "Bt_AC", Bt_AC);
    // These members point to the same widgets as the page record, so either may be used to reach
    // them.
    DtEdit_AA = m_pageA.date;
    CmbBox_AA = m_pageA.cashier;
    SGrid_A = m_pageA.grid;
    Lab_XzbsA = m_pageA.countLabel;
    Lab_XzjeA = m_pageA.totalLabel;
}

void TChargewriteoffFrm::createPageB()
{
    // Rows of this page are 托收 until they are posted; post() then turns them into 已收, which takes
    // them out of this page's conditions for good.
    m_pageB.kind = QStringLiteral("托收");
    m_pageB.method = QStringLiteral("走收");
    Sheet_B = buildPage(m_pageB, "Sheet_B", QStringLiteral("集体收费客户销账"), "DtEdit_BA",
                        "CmbBox_BA", "Bt_BA", Bt_BA, "SGrid_B", "Lab_XzbsB", "Lab_XzjeB", "Bt_BB",
                        Bt_BB, "Bt_BC", Bt_BC);
    DtEdit_BA = m_pageB.date;
    CmbBox_BA = m_pageB.cashier;
    SGrid_B = m_pageB.grid;
    Lab_XzbsB = m_pageB.countLabel;
    Lab_XzjeB = m_pageB.totalLabel;
}

void TChargewriteoffFrm::connectHandlers()
{
    // Only page A has a show handler, and it empties both pages.
    bindPageShow(this, PageControl, Sheet_A, &TChargewriteoffFrm::Sheet_AShow);
    bind(Bt_AA, &QPushButton::clicked, &TChargewriteoffFrm::Bt_AAClick);
    bind(Bt_AB, &QPushButton::clicked, &TChargewriteoffFrm::Bt_ABClick);
    bind(Bt_BA, &QPushButton::clicked, &TChargewriteoffFrm::Bt_BAClick);
    bind(Bt_BB, &QPushButton::clicked, &TChargewriteoffFrm::Bt_BBClick);
    for (QPushButton *close : {Bt_AC, Bt_BC})
        bind(close, &QPushButton::clicked, &TChargewriteoffFrm::Bt_ACClick);
}

void TChargewriteoffFrm::openModule()
{
    LogAndOpen(OperatorName, *pQuery, QStringLiteral("select 用户名 from B_操作用户  order by 用户名"));
    for (QComboBox *box : {CmbBox_AA, CmbBox_BA}) {
        fillComboFromDataSet(*pQuery, box, QStringLiteral("用户名"));
        // No cashier is preselected, so the user has to pick one before a query can find that
        // person's receipts.
        box->setCurrentIndex(-1);
    }
    PageControl->setCurrentWidget(Sheet_A);
    // Called directly because making a tab current that is already current sends no change signal,
    // and the grids would then keep no headers on the first opening.
    Sheet_AShow();
}

void TChargewriteoffFrm::Sheet_AShow()
{
    // Emptied grids show nothing, so there is nothing to post until the next query.
    for (Page *page : {&m_pageA, &m_pageB}) {
        resetGrid(page->grid);
        page->shown.reset();
    }
}

// The one definition of which rows belong to a page. The list, the locked digest and the update in
// post() all use it, so a change here keeps them in step; day and cashier come from the listing,
// not from the controls.
QString TChargewriteoffFrm::conditions(const Page &page, const Listing &listing) const
{
    return QStringLiteral(" where 收款时间=") + quoted(listing.day) + QStringLiteral(" and 收费人=")
        + quoted(listing.cashier) + QStringLiteral(" and 收款交接='未入账' and 类型=")
        + quoted(page.kind) + QStringLiteral(" and 收费方式=") + quoted(page.method);
}

QString TChargewriteoffFrm::listSelect(const Page &page, const Listing &listing) const
{
    return QStringLiteral("select ") + kListColumns.join(u',') + QStringLiteral(" from ")
        + listing.journal + conditions(page, listing);
}

void TChargewriteoffFrm::setLabels(Page &page, int count, const db::Decimal &total)
{
    page.countLabel->setText(kCountCaption + QString::number(count));
    page.totalLabel->setText(kTotalCaption + total.toString());
}

// Reads the controls once, lists the matching rows and records them for post(). The record is
// stored as the last step, so a bad date, a failed select or an amount that cannot be totalled
// leaves the page with nothing to post.
void TChargewriteoffFrm::query(Page &page)
{
    const std::optional<QDate> day = checkedDate(page.date, QStringLiteral("收费日期"));
    if (!day)
        return;
    Listing listing;
    // The first query of a new year may come before anything made its journal: this
    // year's empty journal lists nothing; an older year without one is an error.
    listing.journal = day->year() == workstation::today().year()
                          ? billing::ensureJournal(*pQuery, *day)
                          : YearTableName(*day);
    listing.day = shortDate(*day);
    listing.cashier = page.cashier->currentText().trimmed();
    // The old record goes before the new select runs; otherwise a failure below would leave an
    // earlier list open to posting.
    page.shown.reset();
    if (!OpenAndFillGrid(OperatorName, *pQuery,
                         QStringLiteral("select ") + kListColumns.join(u',') + u',' + identity()
                             + QStringLiteral(" from ") + listing.journal
                             + conditions(page, listing) + QStringLiteral(" order by 户主姓名"),
                         page.grid))
        return;
    // The select carries the identity as a thirteenth field, which is not meant for the user: the
    // grid is cut back to the margin and the twelve named columns.
    page.grid->setColCount(kListColumns.size() + 1);
    for (pQuery->first(); !pQuery->eof(); pQuery->next())
        listing.identities << pQuery->field(kListColumns.size()).asString();
    listing.count = countFilledRows(page.grid, kKindColumn);
    listing.total = columnTotal(page.grid, kAmountColumn, kKindColumn);
    setLabels(page, listing.count, listing.total);
    page.shown = listing;
}

// Sends one guarded batch: lock the rows that meet the conditions now and digest them, refuse if
// the digest is not that of the list, mark the rows, then select what is left for the grid.
void TChargewriteoffFrm::post(Page &page)
{
    if (!page.shown) {
        showTip(kQueryFirst);
        return;
    }
    Listing &listing = *page.shown;
    // Posting marks exactly the rows the list showed: the rows that meet the page's
    // conditions now must be those rows, none gone and none added, and only they are
    // marked.
    QStringList listed;
    for (const QString &id : listing.identities)
        listed << quoted(id);
    QString where = conditions(page, listing);
    // Taken before the identity filter is added: the digest must cover each row that meets the
    // conditions, or a receipt added since the query would go unnoticed.
    const QString rowsNow = listing.journal + where;
    // An empty "in ()" is not valid SQL, so an empty list adds no filter; the digest check has by
    // then established that no row meets the conditions.
    if (!listed.isEmpty())
        where += QStringLiteral(" and ") + identity() + QStringLiteral(" in (") + listed.join(u',')
            + u')';
    // group_concat cuts its result at group_concat_max_len, which would falsify the digest of a
    // long list. Each identity takes 33 bytes with its comma, so the raised limit holds about 3.1
    // million rows. With no rows group_concat gives null, and coalesce makes it the empty text
    // that fingerprint() digests for an empty list.
    QString batch =
        guard::resetVariable(QStringLiteral("@wh_listed"))
        + QStringLiteral("SET STATEMENT group_concat_max_len=104857600 FOR ")
        + guard::lockInto(QStringLiteral("@wh_listed"),
                          QStringLiteral("md5(coalesce(group_concat(%1 order by %1 separator ','),''))")
                              .arg(identity()),
                          rowsNow)
        + guard::refuseUnless(QStringLiteral("@wh_listed = ") + quoted(fingerprint(listing.identities)),
                              kListChanged)
        + QStringLiteral("update ") + listing.journal
        + QStringLiteral(" set 收款交接='已入账',销账人=") + quoted(OperatorName)
        + QStringLiteral(",时间备注=") + quoted(shortDate(workstation::today()));
    if (&page == &m_pageB)
        batch += QStringLiteral(",类型='已收'");
    // The closing select becomes the result of the batch and fills the grid below.
    batch += where + QStringLiteral(";\n") + listSelect(page, listing);
    if (!guard::runGuarded(OperatorName, *pQuery, batch, true))
        return;
    FillGridFromDataSet(*pQuery, page.grid);
    // The record is emptied, not dropped: pressing the button again compares an empty list with
    // the journal and passes quietly if nothing new has come in, instead of asking for a query.
    listing.count = 0;
    listing.total = db::Decimal();
    listing.identities.clear();
    setLabels(page, 0, db::Decimal());
}

void TChargewriteoffFrm::Bt_AAClick()
{
    query(m_pageA);
}

void TChargewriteoffFrm::Bt_ABClick()
{
    post(m_pageA);
}

void TChargewriteoffFrm::Bt_BAClick()
{
    query(m_pageB);
}

void TChargewriteoffFrm::Bt_BBClick()
{
    post(m_pageB);
}

void TChargewriteoffFrm::Bt_ACClick()
{
    close();
}

WATER_MODULE(TChargewriteoffFrm, "收费销账")
