#include "waterhub/picklist.h"

#include <QAbstractItemView>
#include <QEvent>
#include <QKeyEvent>
#include <QTimer>
#include <QWheelEvent>

namespace {

// The keys by which a closed combo box moves to another item. Alt+Down opens the list
// and Ctrl goes to the edit part; in the edit part Home and End move the cursor.
bool stepsThroughItems(const QKeyEvent &event, bool editable)
{
    if (event.modifiers() & (Qt::AltModifier | Qt::ControlModifier))
        return false;
    switch (event.key()) {
    case Qt::Key_Up:
    case Qt::Key_Down:
    case Qt::Key_PageUp:
    case Qt::Key_PageDown:
        return true;
    case Qt::Key_Home:
    case Qt::Key_End:
        return !editable;
    default:
        return false;
    }
}

} // namespace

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

void PickList::wheelEvent(QWheelEvent *event)
{
    event->ignore();
}

void PickList::keyPressEvent(QKeyEvent *event)
{
    if (stepsThroughItems(*event, isEditable())) {
        event->accept();
        return;
    }
    QComboBox::keyPressEvent(event);
}

void PickList::itemActivated(int index)
{
    const bool fromList = m_listOpen;
    m_listOpen = false;
    if (fromList && index >= 0)
        emit picked(index);
}
