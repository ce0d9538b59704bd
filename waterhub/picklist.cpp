#include "waterhub/picklist.h"

#include <QAbstractItemView>
#include <QEvent>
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
    // The list also closes without hidePopup(), e.g. by a click outside it; only its
    // own hiding tells every way apart from none.
    if (!m_watchingList) {
        view()->window()->installEventFilter(this);
        m_watchingList = true;
    }
}

bool PickList::eventFilter(QObject *watched, QEvent *event)
{
    // The list reports the chosen item right after it closes, within the same event.
    if (event->type() == QEvent::Hide && watched == view()->window())
        QTimer::singleShot(0, this, [this] { m_listOpen = false; });
    return QComboBox::eventFilter(watched, event);
}

void PickList::itemActivated(int index)
{
    const bool fromList = m_listOpen;
    m_listOpen = false;
    if (fromList && index >= 0)
        emit picked(index);
}
