#pragma once

#include <QComboBox>

// A combo box with an edit part whose choice counts only when it is picked from the
// open list. Qt also "activates" an item when text typed into the edit part happens
// to match it; such typing must never count as a pick.
class PickList : public QComboBox
{
    Q_OBJECT

public:
    explicit PickList(QWidget *parent = nullptr);

    void showPopup() override;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

signals:
    // An item was picked from the list (the index is valid).
    void picked(int index);

private:
    void itemActivated(int index);

    bool m_listOpen = false;
    bool m_watchingList = false;
};
