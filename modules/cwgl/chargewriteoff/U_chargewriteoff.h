#pragma once

#include "runtime/moduleform.h"

#include "platform/db/decimal.h"

#include <QString>
#include <QStringList>

#include <optional>

class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QTabWidget;

namespace ui {
class StringGrid;
}

// 收费销账: a cashier's unposted receipts of one day listed with their count and
// total, then posted (收款交接 '已入账', 销账人, 时间备注). Page A takes the counter
// receipts, page B the collective-charge rows, which posting also makes '已收'.
class TChargewriteoffFrm : public ModuleForm
{
    Q_OBJECT

public:
    TChargewriteoffFrm();
    void openModule() override;

    QTabWidget *PageControl;
    QWidget *Sheet_A;
    QLineEdit *DtEdit_AA;
    QComboBox *CmbBox_AA;
    QPushButton *Bt_AA;
    ui::StringGrid *SGrid_A;
    QLabel *Lab_XzbsA;
    QLabel *Lab_XzjeA;
    QPushButton *Bt_AB;
    QPushButton *Bt_AC;
    QWidget *Sheet_B;
    QLineEdit *DtEdit_BA;
    QComboBox *CmbBox_BA;
    QPushButton *Bt_BA;
    ui::StringGrid *SGrid_B;
    QLabel *Lab_XzbsB;
    QLabel *Lab_XzjeB;
    QPushButton *Bt_BB;
    QPushButton *Bt_BC;

    void Sheet_AShow();
    void Bt_AAClick();
    void Bt_ABClick();
    void Bt_BAClick();
    void Bt_BBClick();
    void Bt_ACClick();

    // What the last query of a page listed: posting marks exactly these rows.
    struct Listing
    {
        QString journal;
        QString day;
        QString cashier;
        int count = 0;
        db::Decimal total;
        // Each listed row's identity(): the rows themselves, not only their number and sum.
        QStringList identities;
    };

private:
    // The controls and the rows of one page: 类型 and 收费方式 of the rows it posts.
    struct Page
    {
        QString kind;
        QString method;
        QLineEdit *date = nullptr;
        QComboBox *cashier = nullptr;
        ui::StringGrid *grid = nullptr;
        QLabel *countLabel = nullptr;
        QLabel *totalLabel = nullptr;
        std::optional<Listing> shown;
    };

    void createPageA();
    void createPageB();
    void connectHandlers();
    QWidget *buildPage(Page &page, const char *pageName, const QString &caption,
                       const char *dateName, const char *cashierName,
                       const char *queryName, QPushButton *&query, const char *gridName,
                       const char *countName, const char *totalName, const char *postName,
                       QPushButton *&post, const char *closeName, QPushButton *&close);
    QString conditions(const Page &page, const Listing &listing) const;
    QString listSelect(const Page &page, const Listing &listing) const;
    void query(Page &page);
    void post(Page &page);
    void setLabels(Page &page, int count, const db::Decimal &total);

    Page m_pageA;
    Page m_pageB;
};
