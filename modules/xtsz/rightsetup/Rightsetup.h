#pragma once

#include "runtime/moduleform.h"

class QListWidget;
class QListWidgetItem;
class QPushButton;
class QScrollArea;

// 权限设置: which operator sees which item of the menu bar. Every tick or untick is
// written at once; runs without the operation log.
class Trightsetupfrm : public ModuleForm
{
    Q_OBJECT

public:
    Trightsetupfrm();
    void openModule() override;

    QWidget *P;
    QListWidget *l_user;
    QListWidget *l_qxmc;
    QPushButton *bsSkinButton1;
    QPushButton *bsSkinButton2;

    void bsSkinButton2Click();
    void l_userListBoxClick();
    void l_qxmcListBoxClick(QListWidgetItem *item);
    void bsSkinButton1Click();
    void FormResize();

protected:
    void resizeEvent(QResizeEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void createComponents();
    void connectHandlers();
    void fillOperators();
    void fillMenuRows();
    // Sizes the rights list to three columns of the area's width.
    void layOutMenuColumns();
    // Ticks or unticks item without running the click handler.
    void setTicked(QListWidgetItem *item, bool ticked);

    QScrollArea *m_menuArea = nullptr;
    // The operator picked when the mouse went down on l_user.
    int m_userRowAtPress = -1;
};
