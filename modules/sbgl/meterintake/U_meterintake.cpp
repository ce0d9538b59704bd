/*
 * Takes deliveries of new meters into stock and changes or deletes meters already recorded, with
 * one tab page for each job. An intake checks its fields, fills a meterstock::Delivery and runs
 * the statement built from it. The other two pages search into a grid, copy the clicked row into
 * the fields beside it and then act on the meter shown there. Every statement runs on the shared
 * pQuery, so a result must be read before the next one is opened. Changes are followed by a reload
 * of the in-stock list on the first page.
 */
#include "modules/sbgl/meterintake/U_meterintake.h"

#include "runtime/U_subsoft.h"
#include "runtime/billing/registerlimit.h"
#include "runtime/clock.h"
#include "runtime/dateentry.h"
#include "runtime/entrychecks.h"
#include "runtime/formhelpers.h"
#include "runtime/guardedbatch.h"
#include "runtime/meterstock.h"
#include "runtime/moduleentry.h"
#include "runtime/progress.h"
#include "runtime/querypage.h"

#include "platform/ui/dialogs.h"
#include "platform/ui/stringgrid.h"

#include <QComboBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalBlocker>
#include <QTabWidget>
#include <QVBoxLayout>

#include <stdexcept>

namespace {

// The order of these columns is a contract with copyPickedMeter(), which reads the grid by column
// number; a column added or moved here must be followed there.
const QString kMeterSelect = QStringLiteral("select "
                                            "水表编号,规格型号,初始示数,最大示数,入库人员,初始日期,"
                                            "校验日期,水表状态,生产厂家 "
                                            "from E_水表信息 ");
const QString kStockSelect
    = kMeterSelect + QStringLiteral("where 水表状态='正品' order by 规格型号,水表编号");
// Meters have a number, so this finds none and leaves a grid with its headings only. It empties
// the lists when a page is shown and after a deletion.
const QString kNoMeterSelect = kMeterSelect + QStringLiteral("where 水表编号 is null");
// The columns a search may look in; nothing else reaches the statement.
const QStringList kSearchColumns{QStringLiteral("水表编号"), QStringLiteral("规格型号"),
                                 QStringLiteral("最大示数"), QStringLiteral("入库人员"),
                                 QStringLiteral("水表状态"), QStringLiteral("生产厂家")};
// How many refused numbers one message names.
constexpr int kRefusedNamed = 10;

QString comboText(const QComboBox *box)
{
    return box->currentText().trimmed();
}

void setComboText(QComboBox *box, const QString &text)
{
    // Keeps the change from reaching handlers as if the clerk had made it.
    const QSignalBlocker quiet(box);
    // An editable box takes any text, so a model that is no longer in the list still shows. In a
    // plain list an unknown text gives index -1, which is also how an empty text clears the
    // choice.
    if (box->isEditable())
        box->setEditText(text);
    else
        box->setCurrentIndex(box->findText(text));
}

// A panel of captioned fields, one a line, with its buttons at the foot.
QFormLayout *newFieldPanel(QWidget *panel)
{
    auto *form = new QFormLayout(panel);
    form->setLabelAlignment(Qt::AlignRight);
    return form;
}

void addButtonRow(QFormLayout *form, std::initializer_list<QPushButton *> buttons)
{
    auto *row = new QHBoxLayout;
    row->addStretch();
    for (QPushButton *button : buttons)
        row->addWidget(button);
    form->addRow(row);
}

QGroupBox *newListBox(const QString &caption, QWidget *parent, ui::StringGrid **grid,
                      const char *gridName)
{
    // Hands back two things: the box to place in a layout, and through the pointer argument the
    // grid inside it, which the caller keeps as a member. The box owns the grid.
    auto *box = new QGroupBox(caption, parent);
    *grid = named(new ui::StringGrid(box), gridName);
    (*grid)->setSelectionBehavior(QAbstractItemView::SelectRows);
    (new QVBoxLayout(box))->addWidget(*grid);
    return box;
}

// The class library's whole-number conversion: a 32-bit signed decimal or its
// error.
int wholeNumber(const QString &text)
{
    bool ok = false;
    // toInt skips blanks at either end and would take "12 " as 12, so blanks are refused
    // separately. A value beyond 32 bits, such as 3000000000, fails here as well.
    const int value = text.toInt(&ok);
    if (!ok || text.contains(u' '))
        throw std::invalid_argument(
            QStringLiteral("'%1' is not a valid integer value").arg(text).toStdString());
    return value;
}

// A meter's register starts at 0 or above: a negative initial reading would become
// the base of its first bill. Both are readings of the register, typed as read (never
// "12.5" rounded to another number), and the initial one lies within the register,
// which every reading of the meter is checked against (0 or none: no limit).
bool readingsChecked(QLineEdit *initial, QLineEdit *maximum)
{
    if (!entry::checkFields({{initial, entry::Rule::Reading, QStringLiteral("初始示数")},
                             {maximum, entry::Rule::Reading, QStringLiteral("最大示数")}}))
        return false;
    const QString first = trimmedText(initial);
    const QString largest = trimmedText(maximum);
    // The readings are compared only when both are filled in and the largest is above 0. With a
    // largest reading of 100, an initial 120 is refused and 100 passes; with 0, any initial
    // reading passes this step.
    if (!first.isEmpty() && !largest.isEmpty() && billing::readingValue(largest) > 0
        && billing::readingValue(first) > billing::readingValue(largest)) {
        showTip(QStringLiteral("初始示数不能大于最大示数！"));
        initial->setFocus();
        return false;
    }
    return true;
}

} // namespace

TMeterintakeFrm::TMeterintakeFrm()
{
    setObjectName(QStringLiteral("MeterintakeFrm"));
    // Created first because it is the parent of the three pages.
    PageControl = named(new QTabWidget(this), "PageControl");
    (new QVBoxLayout(this))->addWidget(PageControl);
    createIntakePage();
    createEditPage();
    createDeletePage();
    // Comes last: bind() needs the widgets the pages create, and no handler can run a query while
    // the tabs are still being added.
    connectHandlers();
}

void TMeterintakeFrm::createIntakePage()
{
    Sheet_A = named(new QWidget(PageControl), "Sheet_A");
    Pan_A = named(new QWidget(Sheet_A), "Pan_A");
    QFormLayout *form = newFieldPanel(Pan_A);
    form->addRow(QStringLiteral("水表前缀："), Edit_AA = newEdit(Pan_A, "Edit_AA"));
    form->addRow(QStringLiteral("规格型号："), CmbBox_AA = querypage::newPickList(Pan_A, "CmbBox_AA"));
    form->addRow(QStringLiteral("初始示数："), Edit_AB = newEdit(Pan_A, "Edit_AB"));
    form->addRow(QStringLiteral("最大示数："), Edit_AC = newEdit(Pan_A, "Edit_AC"));
    form->addRow(QStringLiteral("初始日期："), DtEdit_AA = newDateEdit(Pan_A, "DtEdit_AA"));
    form->addRow(QStringLiteral("校验日期："), DtEdit_AB = newDateEdit(Pan_A, "DtEdit_AB"));
    // The next calibration is the clerk's choice: the box starts without a date (today's,
    // the day of the intake, is no choice and is refused).
    DtEdit_AB->clear();
    form->addRow(QStringLiteral("开始表号："), Edit_AD = newEdit(Pan_A, "Edit_AD"));
    form->addRow(QStringLiteral("添加只数："), Edit_AE = newEdit(Pan_A, "Edit_AE"));
    form->addRow(QStringLiteral("生产厂家："), Edit_AF = newEdit(Pan_A, "Edit_AF"));
    Bt_AA = named(new QPushButton(QStringLiteral("新表入库"), Pan_A), "Bt_AA");
    Bt_AB = named(new QPushButton(QStringLiteral("关闭"), Pan_A), "Bt_AB");
    addButtonRow(form, {Bt_AA, Bt_AB});

    auto *layout = new QHBoxLayout(Sheet_A);
    layout->addWidget(Pan_A, 0, Qt::AlignTop);
    // The letters of the grids do not follow the pages: this first page holds SGrid_B, the edit
    // page SGrid_A.
    layout->addWidget(newListBox(QStringLiteral("正品水表信息"), Sheet_A, &SGrid_B, "SGrid_B"), 1);
    PageControl->addTab(Sheet_A, QStringLiteral("水表入库"));
}

void TMeterintakeFrm::createEditPage()
{
    Sheet_B = named(new QWidget(PageControl), "Sheet_B");
    auto *searchRow = new QHBoxLayout;
    searchRow->addWidget(new QLabel(QStringLiteral("查询条件："), Sheet_B));
    // The entries are column names and go into the statement as they stand; search() tests the
    // choice against the same list.
    searchRow->addWidget(CmbBox_BA = querypage::newPickList(Sheet_B, "CmbBox_BA", kSearchColumns));
    searchRow->addWidget(new QLabel(QStringLiteral("查询值："), Sheet_B));
    searchRow->addWidget(Edit_BA = newEdit(Sheet_B, "Edit_BA"));
    searchRow->addWidget(Bt_BA
                         = named(new QPushButton(QStringLiteral("查询值"), Sheet_B), "Bt_BA"));
    searchRow->addStretch();

    auto *panel = new QWidget(Sheet_B);
    QFormLayout *form = newFieldPanel(panel);
    form->addRow(QStringLiteral("水表编号："), Edit_BB = newEdit(panel, "Edit_BB", true));
    form->addRow(QStringLiteral("规格型号："), CmbBox_BB = newCombo(panel, "CmbBox_BB"));
    form->addRow(QStringLiteral("初始示数："), Edit_BC = newEdit(panel, "Edit_BC"));
    form->addRow(QStringLiteral("最大示数："), Edit_BD = newEdit(panel, "Edit_BD"));
    form->addRow(QStringLiteral("初始日期："), DtEdit_BA = newDateEdit(panel, "DtEdit_BA"));
    form->addRow(QStringLiteral("校验日期："), DtEdit_BB = newDateEdit(panel, "DtEdit_BB"));
    form->addRow(QStringLiteral("生产厂家："), Edit_BE = newEdit(panel, "Edit_BE"));
    Bt_BB = named(new QPushButton(QStringLiteral("保存修改"), panel), "Bt_BB");
    Bt_BC = named(new QPushButton(QStringLiteral("关闭"), panel), "Bt_BC");
    addButtonRow(form, {Bt_BB, Bt_BC});

    auto *body = new QHBoxLayout;
    body->addWidget(newListBox(QStringLiteral("待修改水表信息"), Sheet_B, &SGrid_A, "SGrid_A"), 1);
    body->addWidget(panel, 0, Qt::AlignTop);
    auto *layout = new QVBoxLayout(Sheet_B);
    layout->addLayout(searchRow);
    layout->addLayout(body, 1);
    PageControl->addTab(Sheet_B, QStringLiteral("信息修改"));
}

void TMeterintakeFrm::createDeletePage()
{
    Sheet_C = named(new QWidget(PageControl), "Sheet_C");
    auto *searchRow = new QHBoxLayout;
    searchRow->addWidget(new QLabel(QStringLiteral("查询条件："), Sheet_C));
    searchRow->addWidget(CmbBox_CA = querypage::newPickList(Sheet_C, "CmbBox_CA", kSearchColumns));
    searchRow->addWidget(new QLabel(QStringLiteral("查询值："), Sheet_C));
    searchRow->addWidget(Edit_CA = newEdit(Sheet_C, "Edit_CA"));
    searchRow->addWidget(Bt_CC
                         = named(new QPushButton(QStringLiteral("查询值"), Sheet_C), "Bt_CC"));
    searchRow->addStretch();

    // The delete panel only shows the picked meter.
    auto *panel = new QWidget(Sheet_C);
    QFormLayout *form = newFieldPanel(panel);
    form->addRow(QStringLiteral("水表编号："), Edit_CB = newEdit(panel, "Edit_CB", true));
    form->addRow(QStringLiteral("规格型号："), CmbBox_CB = newCombo(panel, "CmbBox_CB"));
    // lineEdit() is null on a box that is not editable, so newCombo() has to return an editable
    // one. openModule() gives this box no entries, since it only shows the model of the picked
    // meter.
    CmbBox_CB->lineEdit()->setReadOnly(true);
    form->addRow(QStringLiteral("初始示数："), Edit_CC = newEdit(panel, "Edit_CC", true));
    form->addRow(QStringLiteral("最大示数："), Edit_CD = newEdit(panel, "Edit_CD", true));
    form->addRow(QStringLiteral("初始日期："), DtEdit_CA = newDateEdit(panel, "DtEdit_CA"));
    form->addRow(QStringLiteral("校验日期："), DtEdit_CB = newDateEdit(panel, "DtEdit_CB"));
    // Read-only stops typing but not setText, so a click in the list can still fill these boxes.
    DtEdit_CA->setReadOnly(true);
    DtEdit_CB->setReadOnly(true);
    form->addRow(QStringLiteral("生产厂家："), Edit_CE = newEdit(panel, "Edit_CE", true));
    form->addRow(QStringLiteral("水表状态："), Edit_CF = newEdit(panel, "Edit_CF", true));
    Bt_CA = named(new QPushButton(QStringLiteral("删除水表"), panel), "Bt_CA");
    Bt_CB = named(new QPushButton(QStringLiteral("关闭"), panel), "Bt_CB");
    addButtonRow(form, {Bt_CA, Bt_CB});

    auto *body = new QHBoxLayout;
    body->addWidget(newListBox(QStringLiteral("待修改水表信息"), Sheet_C, &SGrid_C, "SGrid_C"), 1);
    body->addWidget(panel, 0, Qt::AlignTop);
    auto *layout = new QVBoxLayout(Sheet_C);
    layout->addLayout(searchRow);
    layout->addLayout(body, 1);
    PageControl->addTab(Sheet_C, QStringLiteral("水表删除"));
}

void TMeterintakeFrm::connectHandlers()
{
    bind(Bt_AA, &QPushButton::clicked, &TMeterintakeFrm::Bt_AAClick);
    // The two list pages start empty each time they are shown; the first page has no such handler
    // and is refreshed by whatever changes the stock.
    bindPageShow(this, PageControl, Sheet_B, &TMeterintakeFrm::Sheet_BShow);
    bind(Bt_BA, &QPushButton::clicked, &TMeterintakeFrm::Bt_BAClick);
    bind(SGrid_A, &ui::StringGrid::cellClicked, &TMeterintakeFrm::SGrid_AClick);
    bind(Bt_BB, &QPushButton::clicked, &TMeterintakeFrm::Bt_BBClick);
    bindPageShow(this, PageControl, Sheet_C, &TMeterintakeFrm::Sheet_CShow);
    bind(Bt_CC, &QPushButton::clicked, &TMeterintakeFrm::Bt_CCClick);
    bind(SGrid_C, &ui::StringGrid::cellClicked, &TMeterintakeFrm::SGrid_CClick);
    bind(Bt_CA, &QPushButton::clicked, &TMeterintakeFrm::Bt_CAClick);
    // The close buttons of the three pages share one handler.
    for (QPushButton *close : {Bt_AB, Bt_BC, Bt_CB})
        bind(close, &QPushButton::clicked, &TMeterintakeFrm::Bt_ABClick);
}

void TMeterintakeFrm::openModule()
{
    LogAndOpen(OperatorName, *pQuery, QStringLiteral("select * from E_水表型号"));
    // One result fills both boxes. The entries come from the table's first column, whatever its
    // name.
    for (QComboBox *box : {CmbBox_AA, CmbBox_BB}) {
        const QSignalBlocker quiet(box);
        fillComboFromDataSet(*pQuery, box, pQuery->field(0).fieldName());
        // No model is preselected, so a forgotten choice is caught by the required fields check
        // instead of storing the first model.
        box->setCurrentIndex(-1);
    }
    // Must come after both boxes are filled, because it reuses pQuery and replaces the list of
    // models.
    listStock();
    PageControl->setCurrentWidget(Sheet_A);
}

void TMeterintakeFrm::listStock()
{
    refill(kStockSelect, SGrid_B);
}

void TMeterintakeFrm::refill(const QString &statement, ui::StringGrid *grid)
{
    // Replaces whatever pQuery held; callers must have finished reading it.
    OpenAndFillGrid(OperatorName, *pQuery, statement, grid);
}

// --- 水表入库 -------------------------------------------------------------------------------
void TMeterintakeFrm::Bt_AAClick()
{
    // The fields are tested in this order and the first empty one gets the message and the focus.
    // The manufacturer and the initial date are missing here because they may stay empty; the
    // calibration date has its own test further down.
    struct Required
    {
        QWidget *control;
        QString text;
        QString message;
    };
    const Required required[] = {
        {Edit_AA, trimmedText(Edit_AA), QStringLiteral("请输入水表编号的前缀")},
        {CmbBox_AA, comboText(CmbBox_AA), QStringLiteral("请选择水表型号！")},
        {Edit_AB, trimmedText(Edit_AB), QStringLiteral("请输入水表初始示数！")},
        {Edit_AC, trimmedText(Edit_AC), QStringLiteral("请输入水表最大示数！")},
        {Edit_AD, trimmedText(Edit_AD), QStringLiteral("请输入第一只水表后缀数字！")},
        {Edit_AE, trimmedText(Edit_AE), QStringLiteral("请输入需要添加的水表数！")},
    };
    for (const Required &field : required) {
        if (field.text.isEmpty()) {
            showTip(field.message);
            field.control->setFocus();
            return;
        }
    }
    if (!readingsChecked(Edit_AB, Edit_AC))
        return;
    if (noDateTyped(DtEdit_AB) || trimmedText(DtEdit_AB) == shortDate(workstation::today())) {
        showTip(QStringLiteral("请选择水表下次需要校验的日期！"));
        DtEdit_AB->setFocus();
        return;
    }
    // An initial date left empty is stored as none, as 信息修改 stores it.
    const std::optional<QString> initialDate = optionalDate(DtEdit_AA, QStringLiteral("初始日期"));
    // An empty optional means the date was refused and ends the intake. A box left empty is a
    // valid answer and passes.
    if (!initialDate)
        return;
    const std::optional<QString> calibrationDate =
        optionalDate(DtEdit_AB, QStringLiteral("校验日期"));
    if (!calibrationDate)
        return;

    meterstock::Delivery delivery;
    delivery.prefix = trimmedText(Edit_AA);
    delivery.firstSuffix = trimmedText(Edit_AD);
    // Text that is no whole number throws here, before anything is sent to the database. Zero and
    // negative counts are let through and dealt with below.
    delivery.count = wholeNumber(trimmedText(Edit_AE));
    // Called only for its exception. The leading 1 keeps zeros and rules out signs: "007" is
    // tested as 1007 and passes, "-5" becomes "1-5" and fails. It also limits the length: nine
    // digits give at most 1999999999, which fits 32 bits, while ten digits do not.
    wholeNumber(QStringLiteral("1") + delivery.firstSuffix);
    delivery.model = comboText(CmbBox_AA);
    delivery.initialReading = trimmedText(Edit_AB);
    delivery.maximumReading = trimmedText(Edit_AC);
    delivery.initialDate = *initialDate;
    delivery.calibrationDate = *calibrationDate;
    delivery.manufacturer = trimmedText(Edit_AF);

    QStringList refused;
    int entered = 0;
    // A count of zero or less runs no intake: the stock list is just reloaded, the fields are
    // cleared and the report says that nothing was entered.
    if (delivery.count > 0) {
        // Finds numbering problems before any statement is built, while the clerk can still
        // correct the first suffix.
        const meterstock::Numbering numbers = meterstock::numbering(delivery);
        if (!numbers.problem.isEmpty()) {
            showTip(numbers.problem);
            Edit_AD->setFocus();
            return;
        }
        const QString intake = meterstock::intakeStatement(delivery, OperatorName);
        progress::Work work(QStringLiteral("水表入库"), QStringLiteral("水表入库"));
        if (!work.started())
            return;
        // On a refusal the handler ends before the fields are cleared, so the entries can be
        // corrected and sent again.
        if (!guard::runShowingRefusals([&] {
                work.wait([&] { LogAndOpen(OperatorName, *pQuery, intake); });
            }))
            return;
        // The intake statement returns the numbers it did not enter, one per row. They have to be
        // collected now, because loading the stock list reuses pQuery.
        for (pQuery->first(); !pQuery->eof(); pQuery->next())
            refused << pQuery->field(0).asString();
        // Ten meters ordered with three numbers refused means seven entered.
        entered = delivery.count - int(refused.size());
        // The stock list the delivery changed, under the same dialog.
        work.wait([&] { LogAndOpen(OperatorName, *pQuery, kStockSelect); });
        FillGridFromDataSet(*pQuery, SGrid_B);
    } else {
        listStock();
    }
    // The two date boxes are not cleared, so their dates carry over to the next delivery.
    clearEdits({Edit_AA, Edit_AB, Edit_AC, Edit_AD, Edit_AE, Edit_AF});
    setComboText(CmbBox_AA, QString());
    reportIntake(refused, entered);
}

// Says which numbers were already present and how many meters went into stock;
// a run that entered nothing is not reported as a success.
void TMeterintakeFrm::reportIntake(const QStringList &refused, int entered)
{
    // Both messages can follow one another, when part of a delivery was already present and the
    // rest went in.
    if (!refused.isEmpty()) {
        // With twelve refused numbers the first ten are named and "等12只" follows, giving the full
        // count; with exactly ten there is no such ending.
        QString numbers = refused.mid(0, kRefusedNamed).join(QStringLiteral("、"));
        if (refused.size() > kRefusedNamed)
            numbers += QStringLiteral("等%1只").arg(refused.size());
        showTip(QStringLiteral("对不起，该水表[") + numbers
                + QStringLiteral("]已经添加，不可以重复添加！"));
    }
    if (entered > 0)
        showTip(QStringLiteral("水表已经成功添加入库！本次入库%1只。").arg(entered));
    else
        showTip(QStringLiteral("本次没有水表入库！"));
}

// --- 信息修改 and 水表删除 ----------------------------------------------------------------------
void TMeterintakeFrm::Sheet_BShow()
{
    // Drops the result of an earlier search when the page comes up again.
    refill(kNoMeterSelect, SGrid_A);
}

bool TMeterintakeFrm::search(QComboBox *column, QLineEdit *value, ui::StringGrid *grid)
{
    // Returns true only after the grid was filled again. The callers clear their fields only then,
    // so a refused search leaves both the search value and the picked meter in place.
    const QString columnName = comboText(column);
    const QString text = trimmedText(value);
    if (!kSearchColumns.contains(columnName)) {
        showTip(QStringLiteral("选择需要查询水表的条件！"));
        return false;
    }
    if (text.isEmpty()) {
        showTip(QStringLiteral("输入你需要查询的条件！"));
        return false;
    }
    refill(kMeterSelect + QStringLiteral("where ") + columnName + QStringLiteral(" like ")
               + querypage::containsPattern(text) + QStringLiteral(" order by 水表编号"),
           grid);
    return true;
}

void TMeterintakeFrm::Bt_BAClick()
{
    if (!search(CmbBox_BA, Edit_BA, SGrid_A))
        return;
    // No meter stays picked after a search.
    clearEdits({Edit_BA, Edit_BB, Edit_BC, Edit_BD, Edit_BE});
    setComboText(CmbBox_BB, QString());
}

void TMeterintakeFrm::copyPickedMeter(ui::StringGrid *grid, QLineEdit *number, QComboBox *model,
                                      std::initializer_list<QLineEdit *> others)
{
    const int row = pickedRow(grid);
    // Without a picked row the fields keep their contents.
    if (row < 0)
        return;
    number->setText(grid->cell(1, row));
    setComboText(model, grid->cell(2, row));
    // Grid columns for the remaining fields, in the order the callers list them: the two readings,
    // the two dates, the manufacturer and the state. Column 5, 入库人员, has no field. The state in 8
    // stands after the manufacturer in 9 because only the delete page shows it: the edit page
    // passes five fields and stops before it. More than six fields would read past this array.
    const int columns[] = {3, 4, 6, 7, 9, 8};
    int index = 0;
    for (QLineEdit *edit : others)
        edit->setText(grid->cell(columns[index++], row));
}

void TMeterintakeFrm::SGrid_AClick()
{
    copyPickedMeter(SGrid_A, Edit_BB, CmbBox_BB, {Edit_BC, Edit_BD, DtEdit_BA, DtEdit_BB, Edit_BE});
}

void TMeterintakeFrm::Bt_BBClick()
{
    // The number comes from the row picked earlier and identifies the meter in the update; it is
    // not itself among the columns changed.
    const QString number = trimmedText(Edit_BB);
    if (number.isEmpty()) {
        showTip(QStringLiteral("请先在列表中选择需要修改的水表！"));
        return;
    }
    if (!readingsChecked(Edit_BC, Edit_BD))
        return;
    // The result goes into the update without quoted(), so unlike the intake this needs the
    // variant that returns a finished SQL value.
    const std::optional<QString> initialDate = optionalDateValue(DtEdit_BA, QStringLiteral("初始日期"));
    if (!initialDate)
        return;
    const std::optional<QString> calibrationDate
        = optionalDateValue(DtEdit_BB, QStringLiteral("校验日期"));
    if (!calibrationDate)
        return;
    // The meter may have been deleted at another workstation since it was listed.
    const QString statement
        = guard::lockInto(QStringLiteral("@wh_meter_present"), QStringLiteral("count(*)"),
                          QStringLiteral("E_水表信息 where 水表编号 = ") + quoted(number))
          + guard::refuseUnless(
              QStringLiteral("@wh_meter_present > 0"),
              QStringLiteral("该水表已经不存在（可能已被其他工作站删除），请重新查询！"))
          + QStringLiteral("update E_水表信息 set 规格型号=") + quoted(comboText(CmbBox_BB))
          + QStringLiteral(",初始示数=") + quoted(trimmedText(Edit_BC))
          + QStringLiteral(",最大示数=") + quoted(trimmedText(Edit_BD))
          + QStringLiteral(",初始日期=") + *initialDate
          + QStringLiteral(",校验日期=") + *calibrationDate
          + QStringLiteral(",生产厂家=") + quoted(trimmedText(Edit_BE))
          + QStringLiteral(" where 水表编号=") + quoted(number) + QStringLiteral(";\n")
          + kMeterSelect + QStringLiteral("where 水表编号=") + quoted(number);
    // The batch counts the meter, refuses if it is gone, updates it and ends with a select of that
    // one meter. A refusal leaves the clerk's entries in the fields.
    if (!guard::runGuarded(OperatorName, *pQuery, statement, true))
        return;
    // Shows the meter as it is now stored, from the select at the end of the batch, in place of
    // the search result.
    FillGridFromDataSet(*pQuery, SGrid_A);
    // The in-stock list of the first page shows the meter as it was.
    listStock();
    // Empties the number too, so another save needs a new pick from the list.
    clearEdits({Edit_BA, Edit_BB, Edit_BC, Edit_BD, Edit_BE});
    setComboText(CmbBox_BB, QString());
    showTip(QStringLiteral("水表已经成功修改水表信息！"));
}

void TMeterintakeFrm::Sheet_CShow()
{
    refill(kNoMeterSelect, SGrid_C);
}

void TMeterintakeFrm::Bt_CCClick()
{
    if (!search(CmbBox_CA, Edit_CA, SGrid_C))
        return;
    clearEdits({Edit_CA, Edit_CC, Edit_CD, Edit_CE});
    setComboText(CmbBox_CB, QString());
}

void TMeterintakeFrm::SGrid_CClick()
{
    copyPickedMeter(SGrid_C, Edit_CB, CmbBox_CB,
                    {Edit_CC, Edit_CD, DtEdit_CA, DtEdit_CB, Edit_CE, Edit_CF});
}

void TMeterintakeFrm::Bt_CAClick()
{
    // Number and state are both those of the row when it was picked, and both go into the delete
    // statement.
    const QString number = trimmedText(Edit_CB);
    const QString state = trimmedText(Edit_CF);
    if (number.isEmpty()) {
        showTip(QStringLiteral("请先在列表中选择需要删除的水表！"));
        return;
    }
    // These two states have a message of their own and are therefore tested before the general
    // rule.
    if (state == meterstock::kInService || state == meterstock::kSuspended) {
        showTip(QStringLiteral("你要删除的水表处于在用状态或暂停状态，不可删除操作"));
        return;
    }
    // A meter an installation, a replacement or a customer holds stays on the
    // books.
    if (!meterstock::deletable(state)) {
        showTip(QStringLiteral("你要删除的水表处于待装、领用或正常状态，不可删除操作"));
        return;
    }
    // The question comes only after the state checks, so nobody confirms a deletion that would
    // then be refused. Any answer but OK leaves everything unchanged.
    if (ShowMessageBox(QStringLiteral("你确实要删除选中的水表信息吗？"), QStringLiteral("提示"),
                       ui::MbOkCancel)
        != ui::IdOk)
        return;
    // The select is appended directly to what remove() returns, so that text must end its last
    // statement itself. The select gives the batch a result without rows, which then empties the
    // grid.
    if (!guard::runGuarded(OperatorName, *pQuery,
                           meterstock::remove(number, state) + kNoMeterSelect, true))
        return;
    FillGridFromDataSet(*pQuery, SGrid_C);
    // A meter deleted from stock leaves the in-stock list of the first page.
    listStock();
}

void TMeterintakeFrm::Bt_ABClick()
{
    close();
}

WATER_MODULE(TMeterintakeFrm, "新表入库")
