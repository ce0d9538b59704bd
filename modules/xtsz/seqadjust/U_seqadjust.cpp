/*
 * Loads the group names when the page opens, then lists the customers of the chosen group in a
 * grid whose row 0 holds the captions. Listing replaces the stored sequence numbers with row
 * numbers, and both ways of moving a customer, dragging its row or typing a new position, keep
 * column 4 in step with the rows. Moves change the grid alone; nothing reaches the database until
 * saving, which sends one update per row and reads the group back in the same batch.
 */
#include "modules/xtsz/seqadjust/U_seqadjust.h"

#include "runtime/U_subsoft.h"
#include "runtime/formhelpers.h"
#include "runtime/moduleentry.h"

#include "platform/ui/dialogs.h"
#include "platform/ui/stringgrid.h"

#include <QComboBox>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include <algorithm>
#include <stdexcept>

namespace {

// A position typed or picked; like the class library, anything else is an error.
int toWholeNumber(const QString &text)
{
    // Surrounding blanks are allowed, so " 3 " gives 3, while an empty text, "二" or "2.5" fails.
    // The range is left to positionOf.
    bool ok = false;
    const int value = text.trimmed().toInt(&ok);
    if (!ok)
        throw std::runtime_error(QStringLiteral("'%1' 不是有效的整数").arg(text).toStdString());
    return value;
}

} // namespace

// The widgets must exist first: laying out and connecting both use the pointers that
// createComponents sets.
TSeqadjustFrm::TSeqadjustFrm()
{
    createComponents();
    layOutComponents();
    connectHandlers();
}

void TSeqadjustFrm::createComponents()
{
    Pan_A = named(new QFrame(this), "Pan_A");
    CmbBox_A = named(new QComboBox(Pan_A), "CmbBox_A");
    CmbBox_A->setEditable(false);
    CmbBox_A->setMinimumWidth(160);
    Bt_A = named(new QPushButton(QStringLiteral("查询"), Pan_A), "Bt_A");
    Bt_B = named(new QPushButton(QStringLiteral("保存"), Pan_A), "Bt_B");
    SGrid_A = named(new ui::StringGrid(this), "SGrid_A");
    // Lets rows be dragged; the grid reports a drag through rowMoved, which SGrid_ARowMoved
    // answers by renumbering.
    SGrid_A->setRowMoving(true);
    Pan_B = named(new QFrame(this), "Pan_B");
    Edit_A = named(new QLineEdit(Pan_B), "Edit_A");
    // Display only: the customer is chosen by clicking a row, and Bt_DClick works from positions,
    // not from this number.
    Edit_A->setReadOnly(true);
    Edit_B = named(new QLineEdit(Pan_B), "Edit_B");
    Bt_D = named(new QPushButton(QStringLiteral("调整"), Pan_B), "Bt_D");
    Bt_C = named(new QPushButton(QStringLiteral("关闭"), Pan_B), "Bt_C");
}

void TSeqadjustFrm::layOutComponents()
{
    auto *top = new QHBoxLayout(Pan_A);
    top->addWidget(new QLabel(QStringLiteral("总表名称："), Pan_A));
    top->addWidget(CmbBox_A);
    top->addWidget(Bt_A);
    top->addWidget(Bt_B);
    top->addStretch();

    auto *bottom = new QHBoxLayout(Pan_B);
    bottom->addWidget(new QLabel(QStringLiteral("用户编号："), Pan_B));
    bottom->addWidget(Edit_A);
    bottom->addWidget(new QLabel(QStringLiteral("新序号："), Pan_B));
    bottom->addWidget(Edit_B);
    bottom->addWidget(Bt_D);
    bottom->addWidget(Bt_C);
    bottom->addStretch();

    auto *page = new QVBoxLayout(this);
    page->addWidget(Pan_A);
    page->addWidget(SGrid_A, 1);
    page->addWidget(Pan_B);
}

void TSeqadjustFrm::connectHandlers()
{
    bind(Bt_A, &QPushButton::clicked, &TSeqadjustFrm::Bt_AClick);
    bind(Bt_B, &QPushButton::clicked, &TSeqadjustFrm::Bt_BClick);
    bind(SGrid_A, &ui::StringGrid::rowMoved, &TSeqadjustFrm::SGrid_ARowMoved);
    bind(SGrid_A, &ui::StringGrid::cellClicked, &TSeqadjustFrm::SGrid_AClick);
    bind(Bt_D, &QPushButton::clicked, &TSeqadjustFrm::Bt_DClick);
    bind(Bt_C, &QPushButton::clicked, [this] { close(); });
}

void TSeqadjustFrm::openModule()
{
    // Grouping offers a name once even when several master meters carry it.
    LogAndOpen(OperatorName, *pQuery,
               QStringLiteral("select 总表名称 from D_总表信息 group by 总表名称 order by 总表名称 "));
    fillComboFromDataSet(*pQuery, CmbBox_A, QStringLiteral("总表名称"));
    FormShow();
}

void TSeqadjustFrm::FormShow()
{
    // One caption row and one blank data row; column 0 is a narrow margin, so the captions start
    // at column 1.
    SGrid_A->setRowCount(2);
    SGrid_A->setColCount(5);
    const QStringList headers = {QStringLiteral("用户编号"), QStringLiteral("户主姓名"),
                                 QStringLiteral("所属总表"), QStringLiteral("本组序号")};
    for (int col = 1; col <= headers.size(); ++col) {
        SGrid_A->setCell(col, 0, headers[col - 1]);
        SGrid_A->setColumnWidth(col, 70);
    }
    SGrid_A->setColumnWidth(0, 10);
}

QString TSeqadjustFrm::groupStatement(const QString &group) const
{
    // The join yields a row per meter, so a customer with two open meters in the group is listed
    // twice. Equal sequence numbers have no second sort key, and their order is up to the server.
    return QStringLiteral("select a.用户编号,a.户主姓名,b.所属总表,a.本组序号 from H_用户信息 as "
                          "a,G_抄表信息 as b where  not(b.抄表状态='销户') and  "
                          "a.用户编号=b.用户编号 and b.所属总表 =")
        + quoted(group) + QStringLiteral(" order by 本组序号");
}

// Leaves out the caption row; the result is also the highest position that positionOf accepts.
int TSeqadjustFrm::dataRowCount() const
{
    return SGrid_A->rowCount() - 1;
}

// Both ends are included. A row's index is its position, because the captions occupy row 0.
void TSeqadjustFrm::numberRows(int from, int to)
{
    for (int row = from; row <= to; ++row)
        SGrid_A->setCell(4, row, QString::number(row));
}

void TSeqadjustFrm::Bt_AClick()
{
    LogAndOpen(OperatorName, *pQuery, groupStatement(CmbBox_A->currentText().trimmed()));
    FillGridFromDataSet(*pQuery, SGrid_A);
    // The list shows positions, not the stored numbers: gaps and ties disappear.
    numberRows(1, dataRowCount());
}

void TSeqadjustFrm::Bt_BClick()
{
    // An empty customer number in the first data row means that nothing is listed. Returning here
    // avoids updates for a blank customer and an entry in the log.
    if (SGrid_A->cell(1, 1).isEmpty())
        return;
    QString batch;
    // A customer listed twice is updated twice and the later row wins: at rows 2 and 3 it ends
    // with 3.
    for (int row = 1; row <= dataRowCount(); ++row) {
        batch += QStringLiteral("update H_用户信息 set 本组序号=") + quoted(SGrid_A->cell(4, row))
            + QStringLiteral(" where 用户编号=") + quoted(SGrid_A->cell(1, row))
            + QStringLiteral(";\n");
    }
    // The query must come last, as its rows refill the grid after the updates.
    batch += groupStatement(CmbBox_A->currentText().trimmed());
    LogAndOpen(OperatorName, *pQuery, batch);
    FillGridFromDataSet(*pQuery, SGrid_A);
}

void TSeqadjustFrm::SGrid_ARowMoved(int fromIndex, int toIndex)
{
    // The moved row brings its old number along, so the rows from one end of the move to the other
    // are renumbered; a drag from 2 to 4 touches 2, 3 and 4. Upward drags arrive with the larger
    // index first, hence min and max.
    numberRows(std::min(fromIndex, toIndex), std::max(fromIndex, toIndex));
}

void TSeqadjustFrm::SGrid_AClick()
{
    // The header row is no customer: picking it would offer its captions as a position.
    const int row = pickedRow(SGrid_A);
    if (row < 0)
        return;
    Edit_A->setText(SGrid_A->cell(1, row));
    Edit_B->setText(SGrid_A->cell(4, row));
    // The operator types over the text of Edit_B, so the hint keeps the old position for
    // Bt_DClick.
    setHint(Edit_B, SGrid_A->cell(4, row));
}

// Returns 0, which is no valid position, after telling the operator that the number is out of
// range. Text that is no whole number throws from toWholeNumber.
int TSeqadjustFrm::positionOf(const QString &text) const
{
    const int position = toWholeNumber(text);
    if (position < 1 || position > dataRowCount()) {
        ShowMessageBox(QStringLiteral("序号超出范围，请输入1到%1之间的序号！").arg(dataRowCount()),
                       QStringLiteral("提示"), ui::MbOk);
        return 0;
    }
    return position;
}

void TSeqadjustFrm::Bt_DClick()
{
    // Both positions are checked before a cell changes, so a refused move leaves the list as it
    // was.
    const int newPosition = positionOf(Edit_B->text());
    if (newPosition == 0)
        return;
    const int oldPosition = positionOf(hint(Edit_B));
    if (oldPosition == 0)
        return;
    // Kept aside because the first step of the loop overwrites the row's old place.
    QStringList moving;
    for (int col = 1; col <= 3; ++col)
        moving << SGrid_A->cell(col, oldPosition);
    // Rows in between shift by one towards the old place; column 4 keeps the positions.
    const int step = oldPosition < newPosition ? 1 : -1;
    // Moving 2 to 5 copies rows 3, 4 and 5 into 2, 3 and 4, and the kept row then goes to 5.
    // Moving 5 to 2 runs the other way. With equal positions the loop does nothing and the row is
    // written back onto itself.
    for (int row = oldPosition; row != newPosition; row += step) {
        for (int col = 1; col <= 3; ++col)
            SGrid_A->setCell(col, row, SGrid_A->cell(col, row + step));
    }
    for (int col = 1; col <= 3; ++col)
        SGrid_A->setCell(col, newPosition, moving[col - 1]);
    Edit_A->clear();
    // With the box empty, a second press fails in toWholeNumber until a row is picked or a number
    // typed.
    Edit_B->clear();
}

WATER_MODULE(TSeqadjustFrm, "序号调整")
