#pragma once

#include <QComboBox>

// A combo box with an edit part whose choice counts only when it is picked from the
// open list. Qt also "activates" an item when text typed into the edit part happens
// to match it; such typing must never count as a pick.
//
// Nor does the box step through its items by the mouse wheel or the arrow keys while
// the list is closed: the text would change while the choice stayed, and the box
// would show another item than the one in use.
class PickList : public QComboBox
{
    Q_OBJECT

public:
    explicit PickList(QWidget *parent = nullptr);

    void showPopup() override;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void wheelEvent(QWheelEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;

signals:
    // An item was picked from the list (the index is valid).
    void picked(int index);

private:
    void itemActivated(int index);

    bool m_listOpen = false;
    bool m_watchingList = false;
};
