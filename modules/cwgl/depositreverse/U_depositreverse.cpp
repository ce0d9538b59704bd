/*
 * Reverses a customer's prepayment: the user searches by customer number or by day, clicks a row,
 * and confirms. The click copies the row into four edits, of which only 预存标识 is used afterwards;
 * everything else is read again from the database. One guarded batch then deletes the prepayment,
 * takes its amount off the balance of the customer's meter and voids the matching receipt in the
 * journal of the year it was paid. Since the question is asked before anything is locked, the
 * batch checks once more that the prepayment is still there.
 */
#include "modules/cwgl/depositreverse/U_depositreverse.h"

#include "runtime/U_subsoft.h"
#include "runtime/clock.h"
#include "runtime/dateentry.h"
#include "runtime/formhelpers.h"
#include "runtime/guardedbatch.h"
#include "runtime/moduleentry.h"
#include "runtime/querypage.h"

#include "platform/db/decimal.h"
#include "platform/ui/dialogs.h"
#include "platform/ui/stringgrid.h"

#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

const QString kPickFirst = QStringLiteral("请先在列表中选择要冲正的预存记录！");
// A reversal deletes the prepayment row, so a mark that is no longer found is reported with this
// text.
const QString kAlreadyReversed = QStringLiteral("该预存记录已经冲正，不能重复冲正！");
const QString kAmbiguous = QStringLiteral("该预存标识对应多条预存记录，不能冲正！");
const QString kNoAmount = QStringLiteral("该预存记录没有预存金额，不能冲正！");

// The prepayment as it is stored, read before the question.
struct Prepayment
{
    QString customer;
    QString meter;
    // Kept apart from the text because null and an empty meter number are different keys in the
    // balance table.
    bool meterIsNull = false;
    db::Decimal amount;
    QString holder;
    // Stays invalid if the stored text is not a date; the current year's journal is then used.
    QDate paidOn;
};

} // namespace

TDepositreverseFrm::TDepositreverseFrm()
{
    setObjectName(QStringLiteral("DepositreverseFrm"));
    // The layout comes first: each create function below adds its part to it, and the order of the
    // calls is the order on the screen.
    new QVBoxLayout(this);
    createSearchPanel();
    createList();
    createPickedPanel();
    connectHandlers();
}

void TDepositreverseFrm::createSearchPanel()
{
    auto *row = new QHBoxLayout;
    row->addWidget(new QLabel(QStringLiteral("用户编号："), this));
    row->addWidget(Et_Yhbh = newEdit(this, "Et_Yhbh"));
    row->addWidget(Bt_CxA = named(new QPushButton(QStringLiteral("查找"), this), "Bt_CxA"));
    row->addSpacing(30);
    row->addWidget(new QLabel(QStringLiteral("预存日期："), this));
    row->addWidget(DtEt_A = newDateEdit(this, "DtEt_A"));
    row->addWidget(Bt_CxB = named(new QPushButton(QStringLiteral("查找"), this), "Bt_CxB"));
    row->addStretch();
    static_cast<QVBoxLayout *>(layout())->addLayout(row);
}

void TDepositreverseFrm::createList()
{
    SGrid_A = named(new ui::StringGrid(this), "SGrid_A");
    const QStringList headers = {QStringLiteral("用户编号"), QStringLiteral("户主姓名"),
                                 QStringLiteral("预存金额"), QStringLiteral("预存日期"),
                                 QStringLiteral("预存人员"), QStringLiteral("预存标识"),
                                 QStringLiteral("ID")};
    // Seven named columns and the narrow margin in column 0.
    SGrid_A->setColCount(8);
    SGrid_A->setRowCount(2);
    SGrid_A->setColumnWidth(0, 10);
    for (int col = 1; col <= headers.size(); ++col) {
        SGrid_A->setColumnWidth(col, 90);
        SGrid_A->setCell(col, 0, headers[col - 1]);
    }
    static_cast<QVBoxLayout *>(layout())->addWidget(SGrid_A, 1);
}

void TDepositreverseFrm::createPickedPanel()
{
    auto *row = new QHBoxLayout;
    // Pairs each caption with the address of a member, so the loop can create the edit and store
    // it in the form. The names array runs parallel to it and must keep the same order.
    const std::pair<QString, QLineEdit **> fields[] = {
        {QStringLiteral("用户编号："), &Et_Bh},
        {QStringLiteral("户主姓名："), &Et_Xm},
        {QStringLiteral("预存金额："), &Et_Je},
        {QStringLiteral("预存标识："), &Et_Bs},
    };
    const char *names[] = {"Et_Bh", "Et_Xm", "Et_Je", "Et_Bs"};
    int k = 0;
    for (const auto &[caption, edit] : fields) {
        row->addWidget(new QLabel(caption, this));
        row->addWidget(*edit = newEdit(this, names[k++]));
    }
    row->addStretch();
    row->addWidget(Bt_Cz = named(new QPushButton(QStringLiteral("冲正"), this), "Bt_Cz"));
    row->addWidget(Bt_C = named(new QPushButton(QStringLiteral("关闭"), this), "Bt_C"));
    static_cast<QVBoxLayout *>(layout())->addLayout(row);
}

void TDepositreverseFrm::connectHandlers()
{
    bind(Bt_CxA, &QPushButton::clicked, &TDepositreverseFrm::Bt_CxAClick);
    bind(Bt_CxB, &QPushButton::clicked, &TDepositreverseFrm::Bt_CxBClick);
    bind(SGrid_A, &ui::StringGrid::cellClicked, &TDepositreverseFrm::SGrid_AClick);
    bind(Bt_Cz, &QPushButton::clicked, &TDepositreverseFrm::Bt_CzClick);
    bind(Bt_C, &QPushButton::clicked, &TDepositreverseFrm::Bt_CClick);
}

// condition is put into the SQL as it stands, so callers must quote their values and name columns
// through the aliases a and b. The inner join lists only prepayments whose customer exists in
// H_用户信息.
void TDepositreverseFrm::list(const QString &condition)
{
    LogAndOpen(OperatorName, *pQuery,
               QStringLiteral("select a.用户编号,b.户主姓名,a.预存金额,a.预存日期,a.预存人员,a.预存标识,a.ID "
                              "from E_预存流水 a inner join H_用户信息 b on a.用户编号=b.用户编号 where ")
                   + condition + QStringLiteral(" order by a.ID"));
    FillGridFromDataSet(*pQuery, SGrid_A);
}

void TDepositreverseFrm::Bt_CxAClick()
{
    // Finds the number anywhere in 用户编号, not only as a whole.
    list(QStringLiteral("a.用户编号 like ") + querypage::containsPattern(trimmedText(Et_Yhbh)));
}

void TDepositreverseFrm::Bt_CxBClick()
{
    const std::optional<QDate> day = checkedDate(DtEt_A, QStringLiteral("预存日期"));
    if (!day)
        return;
    list(QStringLiteral("a.预存日期=") + quoted(shortDate(*day)));
}

void TDepositreverseFrm::SGrid_AClick()
{
    const int row = pickedRow(SGrid_A);
    // A negative row means that no record was picked, and the edits keep what they had.
    if (row < 0)
        return;
    Et_Bh->setText(SGrid_A->cell(1, row));
    Et_Xm->setText(SGrid_A->cell(2, row));
    Et_Je->setText(SGrid_A->cell(3, row));
    // Column 6 is 预存标识, the one value the reversal starts from; the other three are there for the
    // user to read.
    Et_Bs->setText(SGrid_A->cell(6, row));
}

void TDepositreverseFrm::Bt_CzClick()
{
    const QString mark = trimmedText(Et_Bs);
    if (mark.isEmpty()) {
        showTip(kPickFirst);
        return;
    }
    // Customer, meter and amount come from the stored prepayment, not from the edits.
    LogAndOpen(OperatorName, *pQuery,
               QStringLiteral("select a.用户编号,a.水表编号,a.预存金额,a.预存日期,b.户主姓名 "
                              "from E_预存流水 a left join H_用户信息 b on a.用户编号=b.用户编号 "
                              "where a.预存标识=")
                   + quoted(mark));
    // The rows are deleted by their mark, so it must stand for exactly one. None means the
    // prepayment is already gone; two or more would all be deleted while only one amount was taken
    // off the balance.
    if (pQuery->recordCount() != 1) {
        showTip(pQuery->isEmpty() ? kAlreadyReversed : kAmbiguous);
        return;
    }
    Prepayment paid;
    paid.customer = pQuery->field(0).asString();
    paid.meterIsNull = pQuery->field(1).isNull();
    paid.meter = pQuery->field(1).asString();
    // An amount that is missing or not a number ends here, before anything is asked or changed.
    const std::optional<db::Decimal> amount = db::Decimal::parse(pQuery->field(2).asString());
    if (!amount) {
        showTip(kNoAmount);
        return;
    }
    paid.amount = *amount;
    // Only the first ten characters are the date: "2023/03/01 08:15:00" is read as "2023/03/01".
    paid.paidOn = QDate::fromString(pQuery->field(3).asString().left(10), u"yyyy/MM/dd");
    paid.holder = pQuery->field(4).asString();
    // The left join finds the prepayment even if its customer has no row in H_用户信息; the question
    // then shows the customer number instead of a name.
    if (paid.holder.isEmpty())
        paid.holder = paid.customer;

    if (ShowMessageBox(QStringLiteral("冲正后数据不可恢复，你确实需要把") + paid.holder
                           + QStringLiteral("的预存数据进行冲正？"),
                       QStringLiteral("警告"), ui::MbYesNo)
        != ui::IdYes)
        return;

    // The receipt row is in the journal of the year the prepayment was paid.
    const QString journal =
        YearTableName(paid.paidOn.isValid() ? paid.paidOn : workstation::today());
    // Asked beforehand because the text of the batch depends on it: an update of a table that does
    // not exist would make the whole batch fail. Both names are lowered so that a difference in
    // case does not hide the table.
    LogAndOpen(OperatorName, *pQuery,
               QStringLiteral("select count(*) from information_schema.tables where "
                              "table_schema=database() and lower(table_name)=lower(")
                   + quoted(journal) + u')');
    const bool journalExists = pQuery->field(0).asInteger() > 0;

    // Used with <=>, which is true for null against null, where = would match no row for a
    // prepayment without a meter.
    const QString meter = paid.meterIsNull ? QStringLiteral("null") : quoted(paid.meter);
    const QString balanceRow = QStringLiteral("E_预存水费 where 用户编号=") + quoted(paid.customer)
        + QStringLiteral(" and 水表编号<=>") + meter;
    // Rows that are already 作废 are left out, so they are not counted as voided now. With <=> a row
    // whose 类型 is null still counts as not voided.
    const QString receiptRow = journal + QStringLiteral(" where 用户编号=") + quoted(paid.customer)
        + QStringLiteral(" and 备注=") + quoted(mark) + QStringLiteral(" and not (类型<=>'作废')");
    // The first lock finds one row only while mark and amount are both as read before the
    // question. Balance rows are counted before the update, since that count decides the insert:
    // for an amount of 50, an existing row goes down by 50 and nothing is inserted; with no row
    // the update changes nothing and a row with -50 is added. The brackets keep a negative amount
    // from putting two minus signs side by side.
    QString batch =
        // A second press, or another workstation, may have reversed it meanwhile.
        guard::lockInto(QStringLiteral("@wh_rows"), QStringLiteral("count(*)"),
                        QStringLiteral("E_预存流水 where 预存标识=") + quoted(mark)
                            + QStringLiteral(" and 预存金额=") + paid.amount.toString())
        + guard::refuseUnless(QStringLiteral("@wh_rows = 1"), kAlreadyReversed)
        + guard::lockInto(QStringLiteral("@wh_balances"), QStringLiteral("count(*)"), balanceRow)
        + QStringLiteral("delete from E_预存流水 where 预存标识=") + quoted(mark)
        + QStringLiteral(";\nupdate E_预存水费 set 预存金额=预存金额-(") + paid.amount.toString()
        + u')'
        + QStringLiteral(" where 用户编号=") + quoted(paid.customer)
        + QStringLiteral(" and 水表编号<=>") + meter
        // A meter without a balance row owes the amount: its balance becomes negative.
        + QStringLiteral(";\ninsert into E_预存水费 (用户编号,水表编号,预存金额) select ")
        + quoted(paid.customer) + u',' + meter + u',' + (-paid.amount).toString()
        + QStringLiteral(" from dual where @wh_balances = 0;\n");
    if (journalExists) {
        // receiptRow begins with the table name, as the lock needs it; the update has named the
        // table already, so mid() takes only the condition. Both therefore cover the same rows.
        batch += guard::lockInto(QStringLiteral("@wh_receipts"), QStringLiteral("count(*)"),
                                 receiptRow)
            + QStringLiteral("update ") + journal + QStringLiteral(" set 类型='作废'")
            + receiptRow.mid(journal.size()) + QStringLiteral(";\n");
    } else {
        // Session variables outlive a batch, so without this the closing select could return the
        // count of an earlier reversal.
        batch += QStringLiteral("set @wh_receipts = 0;\n");
    }
    // The batch ends with the two counts, which are read below to tell the user what was found.
    batch += QStringLiteral("select @wh_balances as 余额笔数, @wh_receipts as 作废笔数");
    if (!guard::runGuarded(OperatorName, *pQuery, batch, true))
        return;

    const bool hadBalance = pQuery->field(0).asInteger() > 0;
    const bool voided = pQuery->field(1).asInteger() > 0;
    // The plain success text needs both a balance row and a receipt. Otherwise the reversal is
    // done all the same, and a line is added for each part that was missing.
    QString message = hadBalance && voided ? QStringLiteral("预存数据已经成功进行冲正！")
                                           : QStringLiteral("预存记录已经删除，请注意：");
    if (!hadBalance)
        message += QStringLiteral("\n该水表原来没有预存余额记录，已记入余额 ")
            + (-paid.amount).toString() + QStringLiteral("。");
    if (!voided)
        message += QStringLiteral("\n在") + journal
            + QStringLiteral("中没有找到该预存的收款记录，没有收款记录被作废。");
    ShowMessageBox(message, QStringLiteral("提示"), ui::MbOk);
    // With the mark cleared, another press asks for a new pick instead of starting on the same
    // prepayment.
    clearEdits({Et_Bh, Et_Xm, Et_Je, Et_Bs});
}

void TDepositreverseFrm::Bt_CClick()
{
    close();
}

WATER_MODULE(TDepositreverseFrm, "预收冲正")
