#pragma once

#include "runtime/guardedbatch.h"
#include "runtime/moduleform.h"
#include "runtime/receipts/receiptnumber.h"
#include "runtime/receipts/receiptpage.h"

#include "platform/db/dberror.h"

#include <QDate>
#include <QList>
#include <QString>
#include <QStringList>

#include <memory>
#include <optional>

class QCheckBox;
class QComboBox;
class QLineEdit;
class QPushButton;
class QRadioButton;
class QTabWidget;

namespace ui {
class StringGrid;
}

// 坐收水费: the cashier finds a customer's open bills, takes the cash, prints one
// receipt per bill and posts them into the year's receipt journal.
class TCountercashFrm : public ModuleForm
{
    Q_OBJECT

public:
    TCountercashFrm();
    ~TCountercashFrm() override;
    void openModule() override;

    QTabWidget *PageControl;
    QWidget *Sheet_A;
    QRadioButton *RadBox_AB;
    QRadioButton *RadBox_AC;
    QLineEdit *Edit_AA;
    QPushButton *Bt_AA;
    QPushButton *Bt_AB;
    QLineEdit *Edit_AB;
    QLineEdit *Edit_AC;
    QLineEdit *Edit_AD;
    QLineEdit *Edit_AJ;
    ui::StringGrid *SGrid_A;
    QLineEdit *Edit_AE;
    QLineEdit *Edit_AF;
    QLineEdit *Edit_AG;
    QLineEdit *Edit_AH;
    QLineEdit *Edit_AK;
    QPushButton *Bt_AD;
    QLineEdit *Edit_AI;
    QPushButton *Bt_AC;
    QCheckBox *RadBox_AA;
    QLineEdit *Et_PrtTm;
    QWidget *Sheet_B;
    QLineEdit *DtEdit_BA;
    QPushButton *Bt_BB;
    QPushButton *Bt_BA;
    ui::StringGrid *SGrid_B;
    QWidget *Sheet_C;
    QComboBox *CmbBox_CA;
    QLineEdit *Edit_CA;
    QPushButton *Bt_CA;
    ui::StringGrid *SGrid_C;
    QLineEdit *Edit_CC;
    QLineEdit *Edit_CB;
    QPushButton *Bt_CB;

    void FormShow();
    void Sheet_AShow();
    void Bt_AAClick();
    void SGrid_AClick();
    void Bt_ACClick();
    void Bt_ADClick();
    bool RvSystemAPrint();
    void RvSystemAAfterPrint();
    void Sheet_BShow();
    void Bt_BBClick();
    void Sheet_CShow();
    void Bt_CAClick();
    void SGrid_CClick();
    void SGrid_CDblClick();
    void Bt_CBClick();
    void Bt_ABClick();

private:
    void createCollectionPage();
    void createDayListPage();
    void createCustomerPage();
    void connectHandlers();

    void refill(const QString &statement, ui::StringGrid *grid);
    // The bill list's cell; rows 1 .. m_listedCount are the listed bills.
    QString cell(int row, int column) const;
    QList<int> listedRows() const;
    void countToday();
    void showDetails(int row);
    void showAmountDue();

    // Before the change is announced: every check whose failure would refuse the
    // collection (the printer's queue among them), each with its own message; false when
    // one fails.
    bool readyToCollect();
    bool billsStillAsListed();
    bool showRefusal(const db::DbError &error);
    QString numberToUse(const QString &stored) const;
    bool findBillTables();
    QString listedBill(int row) const;
    QString listedBills() const;
    QString changedBills();
    std::optional<qint64> claimReceiptNumber();
    QString postingStatement() const;
    bool holdPosting();
    void releaseCollection();
    enum class Posting { Kept, Undone, Unknown };
    Posting postingAfterLostCommit();

    int m_listedCount = 0;
    QDate m_collectedOn;        // the workstation's day of this collection
    QString m_journal;          // that day's journal, made sure of before printing
    QString m_loadedNumber;     // PJH as the page last read it
    QStringList m_billTables;   // per listed bill, its plan's bill table
    std::unique_ptr<receipts::ReceiptNumberClaim> m_claim;
    std::unique_ptr<receipts::DirectReceipts> m_receipts; // painted, not yet handed over
    std::unique_ptr<guard::HeldBatch> m_posting; // open until the job is handed over
    qint64 m_firstNumber = 0;
};
