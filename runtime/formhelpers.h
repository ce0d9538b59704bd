#pragma once

// Small pieces of screen behaviour that many module forms share.

#include "runtime/moduleform.h"

#include "platform/db/query.h"

#include <QString>
#include <QTabWidget>

class QComboBox;
class QLineEdit;
class QPushButton;

namespace ui {
class StringGrid;
}

// Gives a designed component its name; returns it for the assignment.
template <typename Widget>
Widget *named(Widget *widget, const char *objectName)
{
    widget->setObjectName(QString::fromUtf8(objectName));
    return widget;
}

// A line edit or an editable combo box of an entry area, named as designed; a combo
// box starts with its items and no current item.
QLineEdit *newEdit(QWidget *parent, const char *name, bool readOnly = false);
QComboBox *newCombo(QWidget *parent, const char *name, const QStringList &items = {});
// Text the skin colours as a help line (blue on a light skin) or as a warning (red),
// readable on a dark skin as on a light one.
void markAsHelp(QWidget *widget);
void markAsWarning(QWidget *widget);
// A push button named as designed.
QPushButton *newButton(QWidget *parent, const char *name, const QString &caption);

// The input-check message: text with the caption "提示" and an OK button.
void showTip(const QString &text);

// Makes the item list of box from one field of every row. The first row is read
// before the end of the data is tested, so an empty result still gives one blank
// item.
void fillComboFromDataSet(db::Query &dataSet, QComboBox *box, const QString &fieldName);

// Places panel in the middle of its parent (each half rounded toward zero).
void centreInParent(QWidget *panel);

// The hint of a control: a text it carries beside what it shows (e.g. the name a
// row had when it was picked). Kept as the dynamic property "hint".
void setHint(QWidget *control, const QString &text);
QString hint(const QWidget *control);

// The grid row a click picked: its current row, or -1 on the header row.
int pickedRow(const ui::StringGrid *grid);
// Copies columns 1, 2, ... of the picked row into the edits, in order.
void copyRowToEdits(const ui::StringGrid *grid, std::initializer_list<QLineEdit *> edits);

// Entry texts are used without leading and trailing blanks.
QString trimmedText(const QLineEdit *edit);
bool anyEmpty(std::initializer_list<const QLineEdit *> edits);
void clearEdits(std::initializer_list<QLineEdit *> edits);

// Runs the form's Show handler of page each time page becomes the current page of
// pages (not on every show event); a failure ends it with the error box.
template <typename Form>
void bindPageShow(Form *form, QTabWidget *pages, QWidget *page, void (Form::*handler)())
{
    form->bind(pages, &QTabWidget::currentChanged, [form, pages, page, handler](int index) {
        if (pages->widget(index) == page)
            (form->*handler)();
    });
}

// One page of an add / modify / delete page control: an entry panel along the top
// whose controls run left to right, and below it a group box holding the page's list.
struct EntryPage
{
    QWidget *page;
    QWidget *panel;
    ui::StringGrid *grid;

    // Appends a caption, the control and, when given, a unit behind it.
    void addField(const QString &caption, QWidget *control, const QString &unit = {});
    // Appends buttons at the right end of the panel.
    void addButtons(std::initializer_list<QWidget *> buttons);
};
EntryPage addEntryPage(QTabWidget *pages, const char *pageName, const QString &caption,
                       const QString &listCaption, const char *gridName);
