#include "waterhub/picklist.h"

#include <QLineEdit>
#include <QTimer>

PickList::PickList(QWidget *parent) : QComboBox(parent)
{
    setEditable(true);
    setInsertPolicy(QComboBox::NoInsert);
    setCompleter(nullptr);
    connect(this, &QComboBox::activated, this, &PickList::itemActivated);
}

void PickList::showPopup()
{
    m_listOpen = true;
    QComboBox::showPopup();
}

void PickList::hidePopup()
{
    QComboBox::hidePopup();
    // The list reports the chosen item right after it closes, within the same event.
    QTimer::singleShot(0, this, [this] { m_listOpen = false; });
}

void PickList::itemActivated(int index)
{
    const bool fromList = m_listOpen;
    m_listOpen = false;
    if (fromList && index >= 0)
        emit picked(index);
}
