/*
 * Declares the form that carries one installation order through application, survey, payment,
 * construction and archive, with a tab page for each stage. The control members hold what the user
 * types. Showing a page prepares its list, a click on the list picks the order, and the page's
 * button commits it, so the calls have to come in that order. The entry and the correction of a
 * survey or a payment run through one commit function that is told which of the two it serves. A
 * commit can end in a printed sheet, drawn from state kept in the form.
 */
#pragma once

#include "runtime/moduleform.h"

#include <QMap>

class QComboBox;
class QLineEdit;
class QPushButton;
class QTabWidget;

namespace ui {
class StringGrid;
}

namespace workorder {
class SheetPage;
struct EntryArea;
}

// 用户新装: the installation work order from the application to the archive that puts
// the customer, the reading account, the meter and the prepaid balance on the books.
class TNewhookupFrm : public ModuleForm
{
    Q_OBJECT

public:
    TNewhookupFrm();
    void openModule() override;

    // RvSystemPrint receives the page but no stage, so this must be set before drawing starts.
    int PrintStage = 0;

    // The control pointers have no default value here, so the pages must be built before a handler
    // reads them.
    QTabWidget *PageControl;
    // 用户申请
    QWidget *Sheet_A;
    QTabWidget *PageControl_A;
    QWidget *Sheet_AA;
    QWidget *Pan_AA;
    QLineEdit *Edit_AA;
    QLineEdit *Edit_AB;
    QLineEdit *Edit_AC;
    QLineEdit *Edit_AD;
    QLineEdit *Edit_AE;
    QLineEdit *Edit_AF;
    QLineEdit *Edit_AG;
    QComboBox *CmbBox_AA;
    QComboBox *CmbBox_AB;
    QLineEdit *DtEdit_AA;
    QPushButton *Bt_AAC;
    QPushButton *Bt_AAA;
    QPushButton *Bt_AAB;
    QWidget *Sheet_AC;
    QWidget *Pan_AC;
    QLineEdit *Edit_ACA;
    QLineEdit *Edit_ACB;
    QLineEdit *Edit_ACC;
    QLineEdit *Edit_ACD;
    QLineEdit *Edit_ACE;
    QLineEdit *Edit_ACF;
    QComboBox *CmbBox_ACA;
    QComboBox *CmbBox_ACB;
    QLineEdit *DtEdit_ACA;
    QPushButton *Bu_ACC;
    QPushButton *Bt_ACB;
    QPushButton *Bt_ACA;
    // Corrects an application that still waits for the survey; Sheet_AC instead adds a further
    // meter to a known customer.
    QWidget *Sheet_AB;
    ui::StringGrid *SGrid_A;
    QLineEdit *Edit_ABA;
    QLineEdit *Edit_ABB;
    QLineEdit *Edit_ABC;
    QLineEdit *Edit_ABD;
    QLineEdit *Edit_ABE;
    QLineEdit *Edit_ABF;
    QComboBox *CmbBox_ABA;
    QComboBox *CmbBox_ABB;
    QPushButton *Bt_ABA;
    QPushButton *Bu_ABB;
    // 报装勘查
    QWidget *Sheet_B;
    // One list serves both pages below it: under Sheet_BA it offers orders waiting for the survey,
    // under Sheet_BB those surveyed and waiting for payment. The page therefore has to be shown
    // before a row is picked.
    ui::StringGrid *SGrid_B;
    QWidget *Sheet_BA;
    QLineEdit *Edit_BAA;
    QLineEdit *Edit_BAB;
    QLineEdit *Edit_BAC;
    QComboBox *CmbBox_BAA;
    QLineEdit *Edit_BAD;
    QComboBox *CmbBox_BAB;
    QLineEdit *Edit_BAE;
    QComboBox *CmbBox_BAC;
    QComboBox *CmbBox_BAD;
    QLineEdit *DtEdit_BAA;
    QLineEdit *Edit_BAG;
    QPushButton *Bt_BAB;
    QPushButton *Bt_BAA;
    QWidget *Sheet_BB;
    QLineEdit *Edit_BBA;
    QLineEdit *Edit_BBB;
    QLineEdit *Edit_BBC;
    QComboBox *CmbBox_BBA;
    QLineEdit *Edit_BBD;
    QComboBox *CmbBox_BBB;
    QLineEdit *Edit_BBE;
    QComboBox *CmbBox_BBC;
    QComboBox *CmbBox_BBD;
    QLineEdit *DtEdit_BBA;
    QLineEdit *Edit_BBG;
    QPushButton *Bt_BBB;
    QPushButton *Bt_BBA;
    // 报装缴费
    QWidget *Sheet_C;
    // Shared in the same way: unpaid orders for Sheet_CA, paid ones waiting for construction for
    // Sheet_CB.
    ui::StringGrid *SGrid_C;
    QWidget *Sheet_CA;
    QLineEdit *Edit_CAA;
    QLineEdit *Edit_CAB;
    QLineEdit *Edit_CAC;
    QLineEdit *Edit_CAD;
    QLineEdit *Edit_CAE;
    QLineEdit *Edit_CAF;
    QLineEdit *Edit_CAG;
    QComboBox *CmbBox_CAA;
    QLineEdit *DtEdit_CAA;
    QPushButton *Bt_CAA;
    QPushButton *Bt_CAB;
    QWidget *Sheet_CB;
    QLineEdit *Edit_CBA;
    QLineEdit *Edit_CBB;
    QLineEdit *Edit_CBC;
    QLineEdit *Edit_CBD;
    QLineEdit *Edit_CBE;
    QLineEdit *Edit_CBF;
    QLineEdit *Edit_CBG;
    QComboBox *CmbBox_CBA;
    QLineEdit *DtEdit_CBA;
    QPushButton *Bt_CBA;
    QPushButton *Bt_CBB;
    // 报装施工
    QWidget *Sheet_D;
    // Orders awaiting construction for Sheet_DA, and those awaiting the archive for Sheet_DB.
    ui::StringGrid *SGrid_D;
    QWidget *Sheet_DA;
    QLineEdit *Edit_DAA;
    QLineEdit *Edit_DAB;
    QLineEdit *Edit_DAC;
    QComboBox *CmbBox_DAA;
    QLineEdit *Edit_DAD;
    QComboBox *CmbBox_DAB;
    QLineEdit *DtEdit_DAA;
    QPushButton *Bt_DAA;
    QPushButton *Bt_DAB;
    QWidget *Sheet_DB;
    QLineEdit *Edit_DBA;
    QLineEdit *Edit_DBB;
    QLineEdit *Edit_DBC;
    QComboBox *CmbBox_DBA;
    QLineEdit *Edit_DBD;
    QComboBox *CmbBox_DBB;
    QLineEdit *DtEdit_DBA;
    QPushButton *Bt_DBA;
    QPushButton *Bt_DBB;
    // 报装归档
    QWidget *Sheet_E;
    ui::StringGrid *SGrid_E;
    QLineEdit *Edit_EAA;
    QLineEdit *Edit_EAB;
    QLineEdit *Edit_EAC;
    QComboBox *CmbBox_EAA;
    QLineEdit *Edit_EAE;
    QLineEdit *Edit_EAF;
    QLineEdit *DtEdit_EAA;
    QPushButton *bsSkinButton1;
    QPushButton *bsSkinButton2;

    // These handlers are plain methods outside a slots section, so Qt does not connect them by
    // name; a new one must also be wired in code.
    void Sheet_AAShow();
    void Bt_AACClick();
    void Bt_AAAClick();
    void Sheet_ACResize();
    void Bu_ACCClick();
    void Bt_ACBClick();
    void Sheet_ABShow();
    void SGrid_AClick();
    void Bt_ABAClick();
    void Sheet_BAShow();
    void Sheet_BBShow();
    void SGrid_BClick();
    void Bt_BABClick();
    void Bt_BBBClick();
    void Sheet_CAShow();
    void Sheet_CBShow();
    void SGrid_CClick();
    void Bt_CAAClick();
    void Bt_CBAClick();
    void Sheet_DAShow();
    void Sheet_DBShow();
    void SGrid_DClick();
    void Bt_DAAClick();
    void Bt_DBAClick();
    void Sheet_EShow();
    void SGrid_EClick();
    void bsSkinButton1Click();
    void Bt_AABClick();
    // The print event: the sheet of the order row, sections up to PrintStage.
    void RvSystemPrint(workorder::SheetPage &page);

protected:
    // QWidget has no signal for being shown or resized, so handlers such as Sheet_BAShow and
    // Sheet_ACResize depend on events. Returning true here would keep the event from the watched
    // widget.
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    // The controls of one area of a stage, entry or correction (same captions).
    struct SurveyFields
    {
        // References to the form's own pointers: a shared builder that assigns through them sets
        // the members of whichever page it was given. They must be bound when the struct is
        // created and cannot be pointed elsewhere later.
        QLineEdit *&voucher, *&customer, *&holder;
        QComboBox *&group;
        QLineEdit *&place;
        QComboBox *&size;
        QLineEdit *&base;
        QComboBox *&result, *&surveyor;
        QLineEdit *&date, *&remark;
    };
    struct PaymentFields
    {
        // The advance has to cover the three fees before it: with 100, 50 and 30 it must be at
        // least 180.
        QLineEdit *&voucher, *&customer, *&holder, *&openingFee, *&materialFee, *&otherFee,
            *&advance;
        QComboBox *&cashier;
        QLineEdit *&date;
    };
    struct ConstructionFields
    {
        QLineEdit *&voucher, *&customer, *&holder;
        QComboBox *&meter;
        QLineEdit *&remark;
        QComboBox *&fitter;
        QLineEdit *&date;
    };

    void createApplicationTab();
    void createFirstApplicationPage();
    void createExtraMeterPage();
    void createApplicationCorrectionPage();
    void createSurveyTab();
    void addSurveyFields(workorder::EntryArea &area, const char *letters, SurveyFields fields);
    void createPaymentTab();
    void addPaymentFields(workorder::EntryArea &area, const char *letters, PaymentFields fields);
    void createConstructionTab();
    void addConstructionFields(workorder::EntryArea &area, const char *letters,
                               ConstructionFields fields);
    void createArchiveTab();
    void connectHandlers();

    void showNumbers(qint64 customerNumber);
    void clearExtraMeter();
    // The survey commit of the entry (next stage) or the correction (same stage).
    bool commitSurvey(bool correction);
    // The payment commit of the entry or the correction.
    bool commitPayment(bool correction);
    // Asks question; on Yes prints the sheet of order up to stage.
    void offerSheet(const QString &question, int stage, const QString &orderId);

    // Kept in the form because the print event is handed only the page to draw on.
    QMap<QString, QString> m_sheetRow;
    QString m_sheetTitle;
};
