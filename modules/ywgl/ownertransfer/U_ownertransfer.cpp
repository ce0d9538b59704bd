/*
 * Renames the holder of a customer account in three steps on one form: a search fills the grid, a
 * click on a row copies the customer number and the former names into read-only boxes, and the
 * rename button sends one SQL batch that checks the customer row, writes a history row and then
 * updates the customer. The boxes carry the state between the steps, and an empty Edit_B means
 * that no customer is picked. The constructor has to create the three panels before it lays them
 * out and connects their widgets. When the batch fails, grid and entries are not cleared and can
 * be corrected.
 */
#include "modules/ywgl/ownertransfer/U_ownertransfer.h"

#include "runtime/U_subsoft.h"
#include "runtime/clock.h"
#include "runtime/dateentry.h"
#include "runtime/entrychecks.h"
#include "runtime/formhelpers.h"
#include "runtime/guardedbatch.h"
#include "runtime/moduleentry.h"
#include "runtime/querypage.h"

#include "platform/ui/stringgrid.h"

#include <QComboBox>
#include <QDate>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

using entry::Rule;

namespace {

// The chosen name goes into the search SQL as a column of H_用户信息 without quotes, so Bt_AClick
// accepts nothing outside this list.
const QStringList kSearchColumns = {QStringLiteral("用户编号"), QStringLiteral("户主姓名")};
// The order is that of grid columns 1 to 7. The titles and the closing select of the rename use
// this list, while the search spells out the same order with its table alias; a change here has to
// be made there too, and in the grid's column count.
const QString kCustomerColumns =
    QStringLiteral("用户编号,户主姓名,联系人,联系电话,家庭住址,本组序号,安装日期");

// The history keeps the former and the new holder in 16 characters, the customer row 30.
constexpr int kHistoryNameWidth = 16;

const QString kFormerNameTooLong = QStringLiteral(
    "该用户现在的户主姓名超过16个字，过户记录中存不下，本次过户更名没有保存！");
const QString kCustomerGone = QStringLiteral("该用户已经不在用户档案中，本次过户更名没有保存！");

// Gives what follows "from" in a statement, table and condition together, so that the checks, the
// history insert and the closing select of the batch all address the same row.
QString customerRow(const QString &customer)
{
    return QStringLiteral("H_用户信息 where 用户编号=") + quoted(customer);
}

} // namespace

TOwnertransferFrm::TOwnertransferFrm()
{
    setObjectName(QStringLiteral("OwnertransferFrm"));
    setWindowTitle(QStringLiteral("过户更名"));
    createSearchPanel();
    createListPanel();
    createChangePanel();
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(Pan_A);
    layout->addWidget(Pan_B, 1);
    layout->addWidget(Pan_C);
    connectHandlers();
}

void TOwnertransferFrm::createSearchPanel()
{
    Pan_A = named(new QWidget(this), "Pan_A");
    auto *row = new QHBoxLayout(Pan_A);
    row->addWidget(new QLabel(QStringLiteral("查询项目："), Pan_A));
    row->addWidget(CmbBox_A = named(new QComboBox(Pan_A), "CmbBox_A"));
    CmbBox_A->addItems(kSearchColumns);
    CmbBox_A->setCurrentIndex(-1);
    row->addWidget(new QLabel(QStringLiteral("查询值："), Pan_A));
    row->addWidget(Edit_A = newEdit(Pan_A, "Edit_A"), 1);
    row->addWidget(Bt_A = newButton(Pan_A, "Bt_A", QStringLiteral("查询")));
}

void TOwnertransferFrm::createListPanel()
{
    Pan_B = named(new QWidget(this), "Pan_B");
    SGrid_A = named(new ui::StringGrid(Pan_B), "SGrid_A");
    (new QVBoxLayout(Pan_B))->addWidget(SGrid_A);
    // Column 0 is a narrow margin and row 0 holds the titles, so seven fields need eight columns
    // and the grid starts with one blank data row.
    SGrid_A->setColCount(8);
    SGrid_A->setRowCount(2);
    SGrid_A->setColumnWidth(0, 10);
    const QStringList titles = kCustomerColumns.split(u',');
    for (int col = 1; col < 8; ++col) {
        SGrid_A->setColumnWidth(col, 70);
        SGrid_A->setCell(col, 0, titles.at(col - 1));
    }
}

void TOwnertransferFrm::createChangePanel()
{
    Pan_C = named(new QWidget(this), "Pan_C");
    auto *grid = new QGridLayout(Pan_C);
    // A field takes two columns of the layout, caption and box: col 2 puts them in columns 4 and
    // 5. The remark's span of 5 stretches its box over columns 1 to 5.
    const auto field = [&](int row, int col, const QString &caption, QLineEdit *edit,
                           int span = 1) {
        grid->addWidget(new QLabel(caption, Pan_C), row, col * 2, Qt::AlignRight);
        grid->addWidget(edit, row, col * 2 + 1, 1, span);
    };
    // The customer and its former names come from the picked row only.
    field(0, 0, QStringLiteral("用户编号："), Edit_B = newEdit(Pan_C, "Edit_B", true));
    field(0, 1, QStringLiteral("原户主姓名："), Edit_C = newEdit(Pan_C, "Edit_C", true));
    field(0, 2, QStringLiteral("原联系人："), Edit_D = newEdit(Pan_C, "Edit_D", true));
    field(1, 0, QStringLiteral("现户主姓名："), Edit_E = newEdit(Pan_C, "Edit_E"));
    field(1, 1, QStringLiteral("现联系人："), Edit_F = newEdit(Pan_C, "Edit_F"));
    field(1, 2, QStringLiteral("现联系电话："), Edit_G = newEdit(Pan_C, "Edit_G"));
    field(2, 0, QStringLiteral("更名备注："), Edit_H = newEdit(Pan_C, "Edit_H"), 5);
    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(Bt_B = newButton(Pan_C, "Bt_B", QStringLiteral("过户更名")));
    buttons->addWidget(Bt_C = newButton(Pan_C, "Bt_C", QStringLiteral("关闭")));
    grid->addLayout(buttons, 3, 0, 1, 6);
}

void TOwnertransferFrm::connectHandlers()
{
    bind(Bt_A, &QPushButton::clicked, &TOwnertransferFrm::Bt_AClick);
    // Enter in the value box searches, as the button does.
    connect(Edit_A, &QLineEdit::returnPressed, Bt_A, &QPushButton::click);
    bind(SGrid_A, &ui::StringGrid::cellClicked, &TOwnertransferFrm::SGrid_AClick);
    bind(Bt_B, &QPushButton::clicked, &TOwnertransferFrm::Bt_BClick);
    bind(Bt_C, &QPushButton::clicked, &TOwnertransferFrm::Bt_CClick);
}

void TOwnertransferFrm::Bt_AClick()
{
    const QString column = CmbBox_A->currentText().trimmed();
    const QString value = trimmedText(Edit_A);
    // The combo box starts with nothing selected; its text is then empty and fails this test just
    // as a blank value does.
    if (!kSearchColumns.contains(column) || value.isEmpty()) {
        showTip(QStringLiteral("选择好查询条件后输入对应的查询值后在查询！"));
        return;
    }
    // One row per reading account that is not closed (an account without a state is not
    // taken either); % and _ typed in the value act as wildcards.
    LogAndOpen(OperatorName, *pQuery,
               QStringLiteral("select a.用户编号,a.户主姓名,a.联系人,a.联系电话,a.家庭住址,a.本组序号,"
                              "a.安装日期 from H_用户信息 a join G_抄表信息 b on a.用户编号=b.用户编号 "
                              "where b.抄表状态<>'销户' and a.%1 like %2")
                   .arg(column, querypage::containsPattern(value)));
    FillGridFromDataSet(*pQuery, SGrid_A);
}

void TOwnertransferFrm::SGrid_AClick()
{
    // Grid columns 1 to 3 go into the boxes in this order: number, holder, contact. A customer
    // listed twice for two meters may be picked on either row, as the change goes by the customer
    // number alone.
    copyRowToEdits(SGrid_A, {Edit_B, Edit_C, Edit_D});
    // Entries typed for the customer picked before must not be saved for this one.
    clearEdits({Edit_E, Edit_F, Edit_G, Edit_H});
}

void TOwnertransferFrm::Bt_BClick()
{
    const QString customer = trimmedText(Edit_B);
    if (customer.isEmpty()) {
        showTip(QStringLiteral("在上面列表中选择你需要过户更名的用户信息！"));
        return;
    }
    // Of the new entries only the name is required; a contact or telephone left empty overwrites
    // the old one with an empty text.
    if (trimmedText(Edit_E).isEmpty()) {
        showTip(QStringLiteral("输入更名后的用户名称，这是必要信息！"));
        Edit_E->setFocus();
        return;
    }
    // The new name goes into both tables, so the narrower history column sets its limit: 16
    // characters, although the customer row would take 30.
    if (!entry::checkFields({{Edit_E, Rule::Text, QStringLiteral("现户主姓名"), kHistoryNameWidth},
                             {Edit_F, Rule::Text, QStringLiteral("现联系人"), 16},
                             {Edit_G, Rule::Text, QStringLiteral("现联系电话"), 16},
                             {Edit_H, Rule::Text, QStringLiteral("更名备注"), 30}}))
        return;
    // The former holder is the name the customer row holds when the batch runs (the row
    // is locked), not what the screen showed.
    const QString batch =
        guard::lockInto(QStringLiteral("@ot_customers"), QStringLiteral("count(*)"),
                        customerRow(customer))
        + guard::refuseUnless(QStringLiteral("@ot_customers > 0"), kCustomerGone)
        + guard::lockInto(QStringLiteral("@ot_longest"),
                          QStringLiteral("coalesce(max(char_length(户主姓名)),0)"),
                          customerRow(customer))
        + guard::refuseUnless(QStringLiteral("@ot_longest <= %1").arg(kHistoryNameWidth),
                              kFormerNameTooLong)
        + QStringLiteral("insert into F_过户更名 (用户编号,原用户名,现用户名,更名备注,更名时间) "
                         "select %1,户主姓名,%2,%3,%4 from %5 limit 1;\n")
              .arg(quoted(customer), quoted(trimmedText(Edit_E)), quoted(trimmedText(Edit_H)),
                   quoted(shortDate(workstation::today())), customerRow(customer))
        + QStringLiteral("update H_用户信息 set 户主姓名=%1,联系人=%2,联系电话=%3 where 用户编号=%4;\n")
              .arg(quoted(trimmedText(Edit_E)), quoted(trimmedText(Edit_F)),
                   quoted(trimmedText(Edit_G)), quoted(customer))
        + QStringLiteral("select %1 from %2").arg(kCustomerColumns, customerRow(customer));
    // The order inside the batch matters. The count refuses a customer that is gone, and the
    // length check refuses a stored name of, say, 18 characters before anything is written. The
    // insert then reads 户主姓名 from the row itself and so must precede the update, or the history
    // would show the new name as the former one; its limit 1 keeps it to one history row.
    if (!guard::runGuarded(OperatorName, *pQuery, batch, true))
        return;
    // pQuery now holds the closing select of the batch, which shows the customer with its new
    // names.
    FillGridFromDataSet(*pQuery, SGrid_A);
    // Emptying Edit_B drops the pick, so a second press stops at the first check instead of
    // writing another history row.
    clearEdits({Edit_A, Edit_B, Edit_C, Edit_D, Edit_E, Edit_F, Edit_G, Edit_H});
}

void TOwnertransferFrm::Bt_CClick()
{
    close();
}

WATER_MODULE(TOwnertransferFrm, "过户更名")
