#pragma once

#include "runtime/billing/plantables.h"
#include "runtime/moduleform.h"

#include <QList>
#include <QStringList>

#include <functional>
#include <optional>

class QComboBox;
class QKeyEvent;
class QModelIndex;
class QPainter;
class QPushButton;
class QStyleOptionViewItem;
class QTabWidget;

namespace ui {
class StringGrid;
}

// 水量录入: the readings of an open plan, keyed in row by row. Customer meters of one
// master-meter group get their volume and charges in the plan's bill table; the
// first-level master meters their volume and supply total; and a group is locked for
// billing once its readings are in.
class TVolentryFrm : public ModuleForm
{
    Q_OBJECT

public:
    TVolentryFrm();
    void openModule() override;

    QTabWidget *PageControl;
    QWidget *Sheet_A;
    QComboBox *CmbBox_AA;
    QComboBox *CmbBox_AB;
    QPushButton *Bt_AA;
    QPushButton *Bt_AB;
    QPushButton *Bt_AC;
    QPushButton *Bt_AD;
    ui::StringGrid *SGrid_A;
    QWidget *Sheet_B;
    QComboBox *CmbBox_BA;
    QPushButton *Bt_BA;
    QPushButton *Bt_BC;
    QPushButton *Bt_BB;
    ui::StringGrid *SGrid_B;

    void CmbBox_AAChange();
    void Bt_AAClick();
    // Returns whether the key was handled here (typed keys always are).
    bool SGrid_AKeyPress(QKeyEvent *event);
    void SGrid_ASelectCell();
    bool SGrid_ADrawCell(QPainter *painter, const QStyleOptionViewItem &option,
                         const QModelIndex &index);
    void Bt_ABClick();
    void Bt_ACClick();
    void Bt_ADClick();
    void Sheet_BShow();
    void Bt_BAClick();
    bool SGrid_BKeyPress(QKeyEvent *event);
    void SGrid_BSelectCell();
    bool SGrid_BDrawCell(QPainter *painter, const QStyleOptionViewItem &option,
                         const QModelIndex &index);
    void Bt_BCClick();
    void Bt_BBClick();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    // What one reading grid keeps while a row is keyed in.
    struct Entry
    {
        ui::StringGrid *grid = nullptr;
        int pendingRow = 0;     // set only while Enter moves the cursor
        bool freshCell = true;  // the next key typed replaces the cell's text
        // The columns a reading decides (the reading, its volume and what is computed
        // from it) and, per grid row, their texts as last read from the database: a
        // reading that is not saved puts the row back as the books hold it.
        QList<int> readingColumns;
        QList<QStringList> saved;
    };

    void createCustomerPage();
    void createMasterPage();
    void connectHandlers();

    bool readingKey(Entry &entry, QKeyEvent *event);
    // The plan the first page's box names, as looked up when the box last changed.
    std::optional<billing::Plan> boxPlan();
    // Looks the plan up, showing why it cannot be used when it cannot.
    std::optional<billing::Plan> usablePlan(const QString &name);
    void commitCustomerRow(int row);
    void commitMasterRow(int row);
    // Runs a reading batch; the row read back replaces the grid row. A refusal
    // empties the row's reading and volume cells.
    void sendReading(Entry &entry, int row, const QString &batch);
    // Runs commit; when it raises, the row is put back as saved (or, when the commit
    // is in doubt, its reading columns emptied) before the error goes on to be shown.
    void commitRow(Entry &entry, int row, const std::function<void()> &commit);
    // Takes the grid's rows as the database holds them (after a fill), or one row.
    void rememberSaved(Entry &entry);
    void rememberSaved(Entry &entry, int row);
    void restoreSaved(Entry &entry, int row);
    void exportGrid(ui::StringGrid *grid, const QString &proposed, bool defaultExtension);

    Entry m_customers;
    Entry m_masters;
    // The lock list of the plan box's plan, read when the box last changed.
    QString m_lockList;
    std::optional<billing::Plan> m_boxPlan;
    // The plans whose rows the grids show: readings are written there, whatever
    // the plan boxes say now.
    std::optional<billing::Plan> m_customerPlan;
    std::optional<billing::Plan> m_masterPlan;
};
