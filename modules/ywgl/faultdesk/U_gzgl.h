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

// 故障换表: a customer's broken meter replaced by a meter from stock, from the
// application through survey, payment and construction to the archive that moves the
// reading account and the prepaid balance over to the new meter.
class TGzglFrm : public ModuleForm
{
    Q_OBJECT

public:
    TGzglFrm();
    void openModule() override;

    int PrintStage = 0;

    QTabWidget *PageControl;
    // 故障申请
    QWidget *Sheet_A;
    QComboBox *CmbBox_AA;
    QLineEdit *Edit_AA;
    QPushButton *Bt_AA;
    ui::StringGrid *SGrid_A;
    QWidget *Pan_AD;
    QLineEdit *Edit_AB;
    QLineEdit *Edit_AC;
    QLineEdit *Edit_AD;
    QLineEdit *Edit_AE;
    QLineEdit *Edit_AF;
    QLineEdit *DtEdit_AA;
    QLineEdit *Edit_AG;
    QPushButton *Bt_AB;
    QPushButton *Bt_AC;
    // 故障勘查
    QWidget *Sheet_B;
    ui::StringGrid *SGrid_B;
    QWidget *Sheet_BA;
    QLineEdit *Edit_BAA;
    QLineEdit *Edit_BAB;
    QLineEdit *Edit_BAE;
    QLineEdit *Edit_BAC;
    QComboBox *CmbBox_BAD;
    QLineEdit *DtEdit_BAA;
    QPushButton *Bt_BAB;
    QPushButton *Bt_BAA;
    QWidget *Sheet_BB;
    QLineEdit *Edit_BBA;
    QLineEdit *Edit_BBB;
    QLineEdit *Edit_BBE;
    QLineEdit *Edit_BBC;
    QComboBox *CmbBox_BBD;
    QLineEdit *DtEdit_BBA;
    QPushButton *Bt_BBA;
    QPushButton *Bt_BBB;
    // 故障缴费
    QWidget *Sheet_C;
    ui::StringGrid *SGrid_C;
    QWidget *Sheet_CA;
    QLineEdit *Edit_CAA;
    QLineEdit *Edit_CAB;
    QLineEdit *Edit_CAC;
    QLineEdit *Edit_CAD;
    QLineEdit *Edit_CAE;
    QLineEdit *Edit_CAF;
    QComboBox *CmbBox_CAG;
    QLineEdit *DtEdit_CAA;
    QPushButton *Bt_CAB;
    QPushButton *Bt_CAA;
    QWidget *Sheet_CB;
    QLineEdit *Edit_CBA;
    QLineEdit *Edit_CBB;
    QLineEdit *Edit_CBC;
    QLineEdit *Edit_CBD;
    QLineEdit *Edit_CBE;
    QLineEdit *Edit_CBF;
    QComboBox *CmbBox_CBG;
    QLineEdit *DtEdit_CBA;
    QPushButton *Bt_CBA;
    QPushButton *Bt_CBB;
    // 故障施工
    QWidget *Sheet_D;
    ui::StringGrid *SGrid_D;
    QWidget *Sheet_DA;
    QLineEdit *Edit_DAA;
    QLineEdit *Edit_DAB;
    QComboBox *CmbBox_DAA;
    QLineEdit *Edit_DAC;
    QComboBox *CmbBox_DAD;
    QLineEdit *DtEdit_DAA;
    QPushButton *Bt_DAB;
    QPushButton *Bt_DAA;
    QWidget *Sheet_DB;
    QLineEdit *Edit_DBA;
    QLineEdit *Edit_DBB;
    QComboBox *CmbBox_DBA;
    QLineEdit *Edit_DBC;
    QComboBox *CmbBox_DBD;
    QLineEdit *DtEdit_DBA;
    QPushButton *Bt_DBA;
    QPushButton *Bt_DBB;
    // 检验归档
    QWidget *Sheet_E;
    ui::StringGrid *SGrid_E;
    QWidget *Sheet_EA;
    QLineEdit *Edit_EAA;
    QLineEdit *Edit_EAB;
    QLineEdit *Edit_EAC;
    QPushButton *bsSkinButton1;
    QPushButton *bsSkinButton3;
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
    void Edit_CAEExit();
    void Edit_CAEKeyPress();
    void Edit_CBEExit();
    void Bt_CABClick();
    void Bt_CBAClick();
    void Sheet_DAShow();
    void Sheet_DBShow();
    void SGrid_DClick();
    void CmbBox_DAAChange();
    void Bt_DABClick();
    void Bt_DBAClick();
    void Sheet_EShow();
    void SGrid_EClick();
    void bsSkinButton1Click();
    void Bt_ACClick();
    // The print event: the sheet of the order row, sections up to PrintStage.
    void RvSystemPrint(workorder::SheetPage &page);

private:
    // What the archive list showed of the picked order: the batch goes ahead only while
    // the order still names this customer, broken meter and new meter.
    struct ArchivePick
    {
        QString customer;
        QString brokenMeter;
        QString newMeter;
    };

    void createApplicationTab();
    void createSurveyTab();
    void createPaymentTab();
    void createConstructionTab();
    void createArchiveTab();
    void connectHandlers();

    void clearApplication();
    // The survey commit of the entry (to the payment) or of the correction.
    void commitSurvey(bool correction);
    // The payment commit of the entry (to the construction) or of the correction.
    void commitPayment(bool correction);
    // The total of a payment area: the fee alone (the used volume is billed with the
    // next plan), or empty while the fee is no amount the payment would take.
    void showTotal(QLineEdit *fee, QLineEdit *total);
    // The same when the fee box is left: an empty fee becomes "0".
    void takeFeeAsTotal(QLineEdit *fee, QLineEdit *total);
    // The archive's batch after the stage check: the order re-checked against the
    // picked row, and the reading account, the balance and both meters swapped.
    QString swapStatements(const QString &orderId, const QString &note) const;
    static QString usedSinceTheBooksReading(const QString &orderId);
    // Asks whether to print; on Yes prints the sheet up to stage of the order found by
    // orderCondition.
    void offerSheet(int stage, const QString &orderCondition);

    ArchivePick m_archivePick;
    QMap<QString, QString> m_sheetRow;
    QString m_sheetTitle;
};
