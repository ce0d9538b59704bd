#pragma once

// The screen of the staged orders that take a customer meter out of service or bring it
// back: suspension (用户暂停), account closure (用户销户) and resumption (暂停恢复). One
// design with the texts and states of each module:
//
// - the application searches the customer meters of the books and files an order for
//   the one picked (customer and meter come from the picked row, never typed; one open
//   order per customer meter);
// - the survey records the reading found on site; suspension and closure also compute
//   the final water charge from the reading the account holds at the survey, which
//   becomes the order's base (it waits while a plan not yet submitted bills the meter),
//   across a turn-over of the register as billing/meteradvance.h counts one, and the
//   survey reading becomes the account's reading: the water still flows until the
//   valve is shut, and the plans bill it from there;
// - the payment takes the charge (whole yuan) into the year's receipt journal;
// - the construction records the field work; for suspension and closure it shuts the
//   valve, and an account still in the plans is marked to owe a reading taken after
//   the shut (billing::kValveShutMark);
// - the archive changes the state of the reading account of the order's customer and
//   meter (never an account of another customer that holds the same meter number, and
//   never a closed one) and the meter's state; a suspension or closure waits for the
//   reading after the shut, a resumption sets the account's reading to its survey
//   reading.
//
// Every commit goes through workorder::commitStage, so an order moved on by another
// workstation is refused and nothing is paid or archived twice.

#include "runtime/moduleform.h"
#include "runtime/workorder/customersearch.h"

#include <QString>
#include <QStringList>

#include <optional>

class QComboBox;
class QLineEdit;
class QPushButton;
class QTabWidget;

namespace ui {
class StringGrid;
}

namespace workorder {

struct OrderKind;

class MeterServiceForm : public ModuleForm
{
    Q_OBJECT

public:
    // What tells the three modules apart.
    struct Design
    {
        const char *formName;        // objectName of the form, e.g. "SuspendmgrFrm"
        const OrderKind *kind;       // work-order table, stages, journal word
        SearchScope scope;           // which reading accounts the search lists
        QString caption;             // the form's caption
        QStringList tabs;            // captions of Sheet_A .. Sheet_E
        QStringList subTabs;         // captions of Sheet_BA, BB, CA, CB, DA, DB, EA
        QString applyMessage;        // application with no customer meter picked
        QString payMessage;          // payment with no order picked
        QString buildMessage;        // construction with no order picked
        QString accountState;        // 抄表状态 the archive sets
        QString meterState;          // 水表状态 the archive sets
        QString doneText;            // after "用户" + holder, e.g. "已经成功暂停！"
        bool withBase;               // base reading and computed charge (not resumption)
        bool correctedAmountEditable; // Edit_CBD can be typed into
    };

    explicit MeterServiceForm(const Design &design);
    void openModule() override;

    QTabWidget *PageControl;
    // application
    QWidget *Sheet_A;
    ui::StringGrid *SGrid_A;
    QComboBox *CmbBox_AA;
    QLineEdit *Edit_AA;
    QWidget *Pan_AD;
    QLineEdit *Edit_AB;
    QLineEdit *Edit_AC;
    QLineEdit *Edit_AD;
    QLineEdit *Edit_AE;
    QLineEdit *Edit_AF;
    QLineEdit *DtEdit_AA;
    QLineEdit *Edit_AG;
    QPushButton *Bt_AA;
    QPushButton *Bt_AB;
    QPushButton *Bt_AC;
    // survey
    QWidget *Sheet_B;
    ui::StringGrid *SGrid_B;
    QWidget *Sheet_BA;
    QLineEdit *Edit_BAA;
    QLineEdit *Edit_BAB;
    QLineEdit *Edit_BAE = nullptr; // base reading; not in resumption
    QLineEdit *Edit_BAD;
    QLineEdit *Edit_BAC;
    QLineEdit *DtEdit_BAA;
    QPushButton *Bt_BAB;
    QPushButton *Bt_BAA;
    QWidget *Sheet_BB;
    QLineEdit *Edit_BBA;
    QLineEdit *Edit_BBB;
    QLineEdit *Edit_BBE = nullptr;
    QLineEdit *Edit_BBD;
    QLineEdit *Edit_BBC;
    QLineEdit *DtEdit_BBA;
    QPushButton *Bt_BBA;
    QPushButton *Bt_BBB;
    // payment
    QWidget *Sheet_C;
    ui::StringGrid *SGrid_C;
    QWidget *Sheet_CA;
    QLineEdit *Edit_CAA;
    QLineEdit *Edit_CAB;
    QLineEdit *Edit_CAC;
    QLineEdit *Edit_CAE;
    QLineEdit *Edit_CAD;
    QLineEdit *DtEdit_CAA;
    QPushButton *Bt_CAB;
    QPushButton *Bt_CAA;
    QWidget *Sheet_CB;
    QLineEdit *Edit_CBA;
    QLineEdit *Edit_CBB;
    QLineEdit *Edit_CBC;
    QLineEdit *Edit_CBE;
    QLineEdit *Edit_CBD;
    QLineEdit *DtEdit_CBA;
    QPushButton *Bt_CBA;
    QPushButton *Bt_CBB;
    // construction
    QWidget *Sheet_D;
    ui::StringGrid *SGrid_D;
    QWidget *Sheet_DA;
    QLineEdit *Edit_DAA;
    QLineEdit *Edit_DAB;
    QLineEdit *Edit_DAC;
    QLineEdit *DtEdit_DAA;
    QLineEdit *Edit_DAD;
    QPushButton *Bt_DAB;
    QPushButton *Bt_DAA;
    QWidget *Sheet_DB;
    QLineEdit *Edit_DBA;
    QLineEdit *Edit_DBB;
    QLineEdit *Edit_DBC;
    QLineEdit *DtEdit_DBA;
    QLineEdit *Edit_DBD;
    QPushButton *Bt_DBA;
    QPushButton *Bt_DBB;
    // archive
    QWidget *Sheet_E;
    ui::StringGrid *SGrid_E;
    QWidget *Sheet_EA;
    QLineEdit *Edit_EAA;
    QLineEdit *Edit_EAB;
    QLineEdit *Edit_EAC;
    QPushButton *bsSkinButton1;
    QPushButton *bsSkinButton2;

    void Sheet_AShow();
    void Bt_AAClick();
    void SGrid_AClick();
    void Bt_ABClick();
    void Sheet_BAShow();
    void Sheet_BBShow();
    void SGrid_BClick();
    void Bt_BABClick();
    void Bt_BBAClick();
    void Sheet_CAShow();
    void Sheet_CBShow();
    void SGrid_CClick();
    void Bt_CABClick();
    void Bt_CBAClick();
    void Sheet_DAShow();
    void Sheet_DBShow();
    void SGrid_DClick();
    void Bt_DABClick();
    void Bt_DBAClick();
    void Sheet_EAShow();
    void SGrid_EClick();
    void bsSkinButton1Click();
    void Bt_ACClick();

    // The refusals of the mended checks, for the tests.
    static QString accountGoneMessage();
    static QString openOrderMessage();
    static QString meterElsewhereMessage();
    static QString heldReadingMovedMessage();
    static QString surveyBilledSinceMessage();
    static QString readBeforeTheShutMessage(const QString &planName);
    static QString readingAfterTheShutMessage();

private:
    void createApplicationTab();
    void createSurveyTab();
    void createPaymentTab();
    void createConstructionTab();
    void createArchiveTab();
    void connectHandlers();

    QString list(const QString &columns, const QString &stage) const;
    QString surveyColumns(const QString &stage) const;
    QString paymentColumns() const;
    QString archiveColumns() const;
    // "update <table> set <set> where 传票ID='<id>';"
    QString updateOrder(const QString &setList, const QString &orderId) const;
    // The reading accounts an order may change: its customer and meter, in the state
    // the module expects (not closed; suspended for a resumption).
    QString accountCondition(const QString &customer, const QString &meter) const;
    // Locks the reading accounts of account (accountCondition) and refuses the batch
    // with accountGoneMessage() when there are none.
    static QString lockAccount(const QString &account);
    // The survey's guards, its base @wo_held (the reading the account holds) and the
    // water @wo_used from there to reading; shownBase is the base the list showed.
    QString heldReadingStatements(const QString &orderId, qint64 reading,
                                  std::optional<qint64> shownBase) const;
    // The survey correction's guards and the water @wo_used from the order's own base
    // to reading.
    QString correctedReadingStatements(const QString &orderId, qint64 reading) const;
    // The construction's guard and the mark of the shut valve on the account.
    QString valveShutStatements(const QString &orderId) const;

    void commitSurvey(bool correction);
    void commitPayment(bool correction);
    void commitConstruction(bool correction);

    Design m_design;
};

} // namespace workorder
