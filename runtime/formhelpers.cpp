/*
 * Builds the controls and entry pages of module forms and moves values between a query, a grid and
 * line edits. addEntryPage comes first: addField and then addButtons append to the row layout it
 * installed in the panel. Copying a row goes through pickedRow, and the empty check through
 * trimmedText, so blanks alone count as empty.
 */
#include "runtime/formhelpers.h"

#include "runtime/U_subsoft.h"

#include "platform/ui/dialogs.h"
#include "platform/ui/stringgrid.h"

#include <QComboBox>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>
#include <QVariant>

namespace {
const char *const kHintProperty = "hint";
}

QLineEdit *newEdit(QWidget *parent, const char *name, bool readOnly)
{
    auto *edit = named(new QLineEdit(parent), name);
    edit->setReadOnly(readOnly);
    return edit;
}

QPushButton *newButton(QWidget *parent, const char *name, const QString &caption)
{
    return named(new QPushButton(caption, parent), name);
}

QComboBox *newCombo(QWidget *parent, const char *name, const QStringList &items)
{
    auto *box = named(new QComboBox(parent), name);
    box->setEditable(true);
    // Items often come later (plans, groups): the box grows with them, or a long group
    // name shows only its end.
    box->setSizeAdjustPolicy(QComboBox::AdjustToContents);
    box->addItems(items);
    // Adding items to an empty combo box makes the first one current; this takes that back, so the
    // box starts with no choice made.
    box->setCurrentIndex(-1);
    return box;
}

void markAsHelp(QWidget *widget)
{
    widget->setProperty("textRole", QStringLiteral("help"));
}

void markAsWarning(QWidget *widget)
{
    widget->setProperty("textRole", QStringLiteral("warning"));
}

void showTip(const QString &text)
{
    ShowTipBox(text, ui::MbOk);
}

void fillComboFromDataSet(db::Query &dataSet, QComboBox *box, const QString &fieldName)
{
    // Clearing also drops the text the box showed. The first item added then becomes current, so a
    // caller that wants no preselection must reset the index.
    box->clear();
    dataSet.first();
    do {
        box->addItem(dataSet.eof() ? QString() : dataSet.fieldByName(fieldName).asString());
        dataSet.next();
    } while (!dataSet.eof());
    dataSet.first();
}

void centreInParent(QWidget *panel)
{
    const QWidget *container = panel->parentWidget();
    if (!container)
        return;
    // The halves are rounded separately: a parent 400 wide and a panel 101 wide give 200 - 50 =
    // 150, not 149. A panel larger than its parent gets a negative position.
    panel->move(container->width() / 2 - panel->width() / 2,
                container->height() / 2 - panel->height() / 2);
}

void setHint(QWidget *control, const QString &text)
{
    control->setProperty(kHintProperty, text);
}

QString hint(const QWidget *control)
{
    // A control that never got a hint gives an empty text, just like one whose hint is empty.
    return control->property(kHintProperty).toString();
}

int pickedRow(const ui::StringGrid *grid)
{
    const int row = grid->currentRow();
    return row >= 1 ? row : -1;
}

void copyRowToEdits(const ui::StringGrid *grid, std::initializer_list<QLineEdit *> edits)
{
    const int row = pickedRow(grid);
    // Without a picked row the edits keep what they held.
    if (row < 0)
        return;
    int col = 1;
    for (QLineEdit *edit : edits)
        edit->setText(grid->cell(col++, row));
}

QString trimmedText(const QLineEdit *edit)
{
    return edit->text().trimmed();
}

bool anyEmpty(std::initializer_list<const QLineEdit *> edits)
{
    for (const QLineEdit *edit : edits) {
        if (trimmedText(edit).isEmpty())
            return true;
    }
    return false;
}

void clearEdits(std::initializer_list<QLineEdit *> edits)
{
    for (QLineEdit *edit : edits)
        edit->clear();
}

void EntryPage::addField(const QString &caption, QWidget *control, const QString &unit)
{
    // The cast is unchecked; it relies on addEntryPage having given the panel a QHBoxLayout.
    auto *layout = static_cast<QHBoxLayout *>(panel->layout());
    layout->addWidget(new QLabel(caption, panel));
    layout->addWidget(control);
    if (!unit.isEmpty())
        layout->addWidget(new QLabel(unit, panel));
}

void EntryPage::addButtons(std::initializer_list<QWidget *> buttons)
{
    auto *layout = static_cast<QHBoxLayout *>(panel->layout());
    // The stretch takes the spare width and pushes the buttons right. Fields must be added before
    // this, or they would stand behind the buttons.
    layout->addStretch();
    for (QWidget *button : buttons)
        layout->addWidget(button);
}

EntryPage addEntryPage(QTabWidget *pages, const char *pageName, const QString &caption,
                       const QString &listCaption, const char *gridName)
{
    EntryPage entry;
    entry.page = named(new QWidget(pages), pageName);
    entry.panel = new QWidget(entry.page);
    new QHBoxLayout(entry.panel);
    auto *list = new QGroupBox(listCaption, entry.page);
    entry.grid = named(new ui::StringGrid(list), gridName);
    (new QVBoxLayout(list))->addWidget(entry.grid);
    auto *layout = new QVBoxLayout(entry.page);
    layout->addWidget(entry.panel);
    // Stretch 1 gives the list the spare height; the entry panel has none.
    layout->addWidget(list, 1);
    pages->addTab(entry.page, caption);
    return entry;
}
