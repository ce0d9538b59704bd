#include "modules/xtsz/rightsetup/Rightsetup.h"

#include "runtime/U_subsoft.h"
#include "runtime/formhelpers.h"
#include "runtime/moduleentry.h"
#include "runtime/rightslist.h"

#include "platform/ui/dialogs.h"

#include <QEvent>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QListWidget>
#include <QPushButton>
#include <QScrollArea>
#include <QSignalBlocker>
#include <QSplitter>
#include <QVBoxLayout>

#include <algorithm>

namespace {

// The rights list shows its menu rows in this many columns, flowing down each.
constexpr int kMenuColumns = 3;

// A menu row as the check list shows it: its caption and, in parentheses, its ID.
QString menuItemText(const db::Query &row)
{
    return row.fieldByName(QStringLiteral("子菜单")).asString() + u'('
        + row.fieldByName(QStringLiteral("ID")).asString() + u')';
}

// The ID in the parentheses at the end of an item's text.
QString menuIdOf(const QString &itemText)
{
    const qsizetype open = itemText.lastIndexOf(u'(');
    if (open < 0 || !itemText.endsWith(u')'))
        return {};
    return itemText.mid(open + 1, itemText.size() - open - 2);
}

QGroupBox *groupAround(const QString &caption, QWidget *content)
{
    auto *group = new QGroupBox(caption);
    (new QVBoxLayout(group))->addWidget(content);
    return group;
}

} // namespace

Trightsetupfrm::Trightsetupfrm()
{
    setObjectName(QStringLiteral("rightsetupfrm"));
    createComponents();
    connectHandlers();
}

void Trightsetupfrm::createComponents()
{
    P = named(new QWidget(this), "P");
    P->resize(760, 500);
    l_user = named(new QListWidget, "l_user");
    l_qxmc = named(new QListWidget, "l_qxmc");
    l_qxmc->setFlow(QListView::TopToBottom);
    l_qxmc->setWrapping(true);
    l_qxmc->setResizeMode(QListView::Adjust);
    l_qxmc->setUniformItemSizes(true);
    // A list flowing down wraps into as many columns as its height needs. It is made
    // tall enough for three and scrolls up and down inside m_menuArea, so no column
    // hides to the right.
    l_qxmc->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    l_qxmc->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_menuArea = new QScrollArea;
    m_menuArea->setWidgetResizable(true);
    m_menuArea->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_menuArea->setFrameShape(QFrame::NoFrame);
    m_menuArea->setWidget(l_qxmc);
    m_menuArea->viewport()->installEventFilter(this);
    bsSkinButton1 = named(new QPushButton(QStringLiteral("关闭")), "bsSkinButton1");
    bsSkinButton2 = named(new QPushButton(QStringLiteral("刷新")), "bsSkinButton2");

    auto *splitter = new QSplitter;
    splitter->addWidget(groupAround(QStringLiteral("用户姓名"), l_user));
    splitter->addWidget(groupAround(QStringLiteral("权限名称"), m_menuArea));
    splitter->setSizes({160, 600});
    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(bsSkinButton2);
    buttons->addWidget(bsSkinButton1);
    auto *layout = new QVBoxLayout(P);
    layout->addWidget(splitter);
    layout->addLayout(buttons);
}

void Trightsetupfrm::connectHandlers()
{
    bind(bsSkinButton2, &QPushButton::clicked, &Trightsetupfrm::bsSkinButton2Click);
    // Keyboard moves pick an operator as well as clicks do.
    bind(l_user, &QListWidget::currentRowChanged, &Trightsetupfrm::l_userListBoxClick);
    // A click on the operator already picked reads its rights again: after a failed
    // write the marks may differ from the table, and this is how they are put right.
    l_user->viewport()->installEventFilter(this);
    bind(l_user, &QListWidget::itemClicked, [this](QListWidgetItem *item) {
        if (l_user->row(item) == m_userRowAtPress)
            l_userListBoxClick();
    });
    // A tick changes by the mouse or the space bar; both are the operator's click.
    bind(l_qxmc, &QListWidget::itemChanged, &Trightsetupfrm::l_qxmcListBoxClick);
    bind(bsSkinButton1, &QPushButton::clicked, &Trightsetupfrm::bsSkinButton1Click);
}

void Trightsetupfrm::openModule()
{
    bsSkinButton2Click();
}

void Trightsetupfrm::bsSkinButton2Click()
{
    fillOperators();
    fillMenuRows();
}

void Trightsetupfrm::fillOperators()
{
    const QSignalBlocker blocker(l_user);
    l_user->clear();
    RunSql(*pQuery, QStringLiteral("SELECT 用户名,ID FROM B_操作用户 order by id"), true);
    for (pQuery->first(); !pQuery->eof(); pQuery->next())
        l_user->addItem(pQuery->fieldByName(QStringLiteral("用户名")).asString());
    l_user->setCurrentRow(-1);
}

void Trightsetupfrm::fillMenuRows()
{
    const QSignalBlocker blocker(l_qxmc);
    l_qxmc->clear();
    RunSql(*pQuery,
           QStringLiteral("SELECT 主序号, 子菜单 ,子序号, ID FROM  A_菜单权限 order by 主序号,子序号"),
           true);
    for (pQuery->first(); !pQuery->eof(); pQuery->next()) {
        auto *item = new QListWidgetItem(menuItemText(*pQuery), l_qxmc);
        item->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemIsUserCheckable);
        item->setCheckState(Qt::Unchecked);
    }
    layOutMenuColumns();
}

void Trightsetupfrm::layOutMenuColumns()
{
    const int rowHeight = l_qxmc->fontMetrics().height() + 6;
    const int rows = std::max(1, (l_qxmc->count() + kMenuColumns - 1) / kMenuColumns);
    const int frame = 2 * l_qxmc->frameWidth();
    const int width = m_menuArea->viewport()->width() - frame;
    l_qxmc->setGridSize(QSize(std::max(1, width / kMenuColumns), rowHeight));
    // The list wraps before a row that would reach its last pixel; half a row more
    // keeps the last row in its column and cannot hold another.
    l_qxmc->setFixedHeight(rows * rowHeight + rowHeight / 2 + frame);
}

void Trightsetupfrm::setTicked(QListWidgetItem *item, bool ticked)
{
    const QSignalBlocker blocker(l_qxmc);
    item->setCheckState(ticked ? Qt::Checked : Qt::Unchecked);
}

void Trightsetupfrm::l_userListBoxClick()
{
    const QListWidgetItem *picked = l_user->currentItem();
    if (!picked)
        return;
    for (int i = 0; i < l_qxmc->count(); ++i)
        setTicked(l_qxmc->item(i), false);
    RunSql(*pQuery,
           QStringLiteral("select 子菜单,ID from A_菜单权限 where ")
               + rights::holdsCondition(picked->text()),
           true);
    for (pQuery->first(); !pQuery->eof(); pQuery->next()) {
        const QList<QListWidgetItem *> found =
            l_qxmc->findItems(menuItemText(*pQuery), Qt::MatchExactly | Qt::MatchCaseSensitive);
        if (!found.isEmpty())
            setTicked(found.first(), true);
    }
}

void Trightsetupfrm::l_qxmcListBoxClick(QListWidgetItem *item)
{
    const bool ticked = item->checkState() == Qt::Checked;
    const QListWidgetItem *picked = l_user->currentItem();
    if (!picked) {
        setTicked(item, !ticked);
        ShowTipBox(QStringLiteral("请旋转需要设置的用户姓名！"), ui::MbOk);
        return;
    }
    const QString id = menuIdOf(item->text());
    if (ticked)
        RunSql(*pQuery, rights::grantStatement(picked->text(), id), false);
    else
        RunSql(*pQuery, rights::revokeStatement(picked->text(), id), false);
}

void Trightsetupfrm::bsSkinButton1Click()
{
    close();
}

void Trightsetupfrm::FormResize()
{
    centreInParent(P);
}

void Trightsetupfrm::resizeEvent(QResizeEvent *event)
{
    ModuleForm::resizeEvent(event);
    FormResize();
}

bool Trightsetupfrm::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_menuArea->viewport() && event->type() == QEvent::Resize)
        layOutMenuColumns();
    if (watched == l_user->viewport() && event->type() == QEvent::MouseButtonPress)
        m_userRowAtPress = l_user->currentRow();
    return ModuleForm::eventFilter(watched, event);
}

WATER_MODULE(Trightsetupfrm, "权限设置")
