/*
 * Lists the meters standing in one state and moves the picked one to either of two others;
 * captions, questions and states come from the Texts given at construction, except the scrapped
 * state. The constructor only builds widgets, and the list is first read in openModule(), since
 * the query needs its connection by then. A click on a row copies it to the panel, and both
 * buttons act on the number in Edit_BB, not on the grid's selection. They meet in changeState(),
 * which ends with a refilled list or, after a cancel, the old one.
 */
#include "runtime/meterstateform.h"

#include "runtime/U_subsoft.h"
#include "runtime/dateentry.h"
#include "runtime/formhelpers.h"
#include "runtime/guardedbatch.h"
#include "runtime/meterstock.h"

#include "platform/ui/dialogs.h"
#include "platform/ui/stringgrid.h"

#include <QComboBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

MeterStateForm::MeterStateForm(const Texts &texts) : m_texts(texts)
{
    setObjectName(QString::fromUtf8(texts.formName));
    createList();
    createPanel();
    connectHandlers();
}

void MeterStateForm::createList()
{
    auto *box = new QGroupBox(m_texts.listCaption, this);
    SGrid_A = named(new ui::StringGrid(box), "SGrid_A");
    SGrid_A->setSelectionBehavior(QAbstractItemView::SelectRows);
    (new QVBoxLayout(box))->addWidget(SGrid_A);
    (new QVBoxLayout(this))->addWidget(box, 1);
}

void MeterStateForm::createPanel()
{
    // Only the number is acted on; the other fields show the picked meter.
    auto *panel = new QWidget(this);
    auto *form = new QFormLayout(panel);
    form->addRow(QStringLiteral("水表编号："), Edit_BB = newEdit(panel, "Edit_BB", true));
    form->addRow(QStringLiteral("规格型号："), CmbBox_BB = newCombo(panel, "CmbBox_BB"));
    form->addRow(QStringLiteral("初始示数："), Edit_BC = newEdit(panel, "Edit_BC"));
    form->addRow(QStringLiteral("最大示数："), Edit_BD = newEdit(panel, "Edit_BD"));
    form->addRow(QStringLiteral("初始日期："), DtEdit_BA = newDateEdit(panel, "DtEdit_BA"));
    form->addRow(QStringLiteral("校验日期："), DtEdit_BB = newDateEdit(panel, "DtEdit_BB"));
    form->addRow(QStringLiteral("生产厂家："), Edit_BE = newEdit(panel, "Edit_BE"));
    Bt_BB = named(new QPushButton(m_texts.keepCaption, panel), "Bt_BB");
    Bt_CA = named(new QPushButton(m_texts.scrapCaption, panel), "Bt_CA");
    Bt_BC = named(new QPushButton(QStringLiteral("关闭"), panel), "Bt_BC");
    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    for (QPushButton *button : {Bt_BB, Bt_CA, Bt_BC})
        buttons->addWidget(button);
    form->addRow(buttons);
    // layout() is the one createList() put on the form, so createList() has to run first. The
    // panel gets no stretch, which leaves the spare height to the list.
    layout()->addWidget(panel);
}

void MeterStateForm::connectHandlers()
{
    bind(SGrid_A, &ui::StringGrid::cellClicked, &MeterStateForm::SGrid_AClick);
    bind(Bt_BB, &QPushButton::clicked, &MeterStateForm::Bt_BBClick);
    bind(Bt_CA, &QPushButton::clicked, &MeterStateForm::Bt_CAClick);
    bind(Bt_BC, &QPushButton::clicked, &MeterStateForm::Bt_BCClick);
}

void MeterStateForm::openModule()
{
    list();
}

// SGrid_AClick() reads the cells by position, so the order of these columns is fixed: 校验日期 is the
// seventh here and is read from cell 7. A column put in or moved here needs the same change there.
QString MeterStateForm::listStatement() const
{
    return QStringLiteral("select "
                          "水表编号,规格型号,初始示数,最大示数,入库人员,初始日期,校验日期,"
                          "水表状态,生产厂家 from E_水表信息 where 水表状态=")
           + quoted(m_texts.incomingState);
}

void MeterStateForm::list()
{
    LogAndOpen(OperatorName, *pQuery, listStatement());
    FillGridFromDataSet(*pQuery, SGrid_A);
}

void MeterStateForm::SGrid_AClick()
{
    const int row = pickedRow(SGrid_A);
    if (row < 0)
        return;
    Edit_BB->setText(SGrid_A->cell(1, row));
    CmbBox_BB->setEditText(SGrid_A->cell(2, row));
    Edit_BC->setText(SGrid_A->cell(3, row));
    Edit_BD->setText(SGrid_A->cell(4, row));
    DtEdit_BA->setText(SGrid_A->cell(6, row));
    DtEdit_BB->setText(SGrid_A->cell(7, row));
    Edit_BE->setText(SGrid_A->cell(9, row));
}

void MeterStateForm::Bt_BBClick()
{
    changeState(m_texts.keepState, m_texts.keepQuestion);
}

void MeterStateForm::Bt_CAClick()
{
    changeState(meterstock::kScrapped, m_texts.scrapQuestion);
}

void MeterStateForm::changeState(const QString &to, const QString &question)
{
    const QString number = trimmedText(Edit_BB);
    if (ShowMessageBox(question, QStringLiteral("提示"), ui::MbOkCancel) == ui::IdOk) {
        if (number.isEmpty()) {
            list(); // nothing picked: nothing to move
        } else if (guard::runGuarded(OperatorName, *pQuery,
                                     meterstock::move(number, m_texts.incomingState, to)
                                         + listStatement(),
                                     true)) {
            // The batch ends in listStatement(), so pQuery already holds the list as it stands
            // after the move and no second read is needed.
            FillGridFromDataSet(*pQuery, SGrid_A);
        } else {
            list(); // moved on elsewhere: show what the list holds now
        }
    }
    // Reached after a cancel or a refusal too: the emptied number keeps the next press from acting
    // on the previous meter until a row is clicked again.
    CmbBox_BB->setEditText(QString());
    clearEdits({Edit_BB, Edit_BC, Edit_BD, Edit_BE});
}

void MeterStateForm::Bt_BCClick()
{
    close();
}
