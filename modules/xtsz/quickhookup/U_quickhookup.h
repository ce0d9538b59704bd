#pragma once

#include "runtime/moduleform.h"

#include <QHash>

#include <optional>

class QComboBox;
class QGroupBox;
class QLineEdit;
class QPushButton;
class QScrollBar;

// Puts a new customer with one meter on the books in one step: a finished
// installation order, its payment in the year's journal, the meter taken from stock,
// the reading account, the customer and the prepaid balance, in one batch.
class TQuickhookupFrm : public ModuleForm
{
    Q_OBJECT

public:
    TQuickhookupFrm();
    void openModule() override;

    QWidget *P_Bk;
    QScrollBar *Scr_V;

    QLineEdit *Edit_AA;
    QLineEdit *Edit_AB;
    QLineEdit *Edit_AC;
    QLineEdit *Edit_AD;
    QLineEdit *Edit_AE;
    QLineEdit *Edit_AG;
    QLineEdit *Edit_AF;
    QComboBox *CmbBox_AA;
    QComboBox *CmbBox_AB;
    QLineEdit *DtEdit_AA;

    QComboBox *CmbBox_BAA;
    QLineEdit *Edit_BAD;
    QComboBox *CmbBox_BAB;
    QLineEdit *Edit_BAE;
    QComboBox *CmbBox_BAC;
    QComboBox *CmbBox_BAD;
    QLineEdit *DtEdit_BAA;
    QLineEdit *Edit_BAG;

    QLineEdit *Edit_CAD;
    QLineEdit *Edit_CAE;
    QLineEdit *Edit_CAF;
    QLineEdit *Edit_CAG;
    QComboBox *CmbBox_CAA;
    QLineEdit *DtEdit_CAA;

    QComboBox *CmbBox_DAA;
    QComboBox *CmbBox_DAB;
    QLineEdit *DtEdit_DAA;
    QLineEdit *Edit_DAD;

    QLineEdit *Edit_EAE;
    QLineEdit *Edit_EAF;
    QComboBox *CmbBox_EAA;
    QLineEdit *DtEdit_EAA;

    QPushButton *Bt_AAA;
    QPushButton *Bt_AAB;

    void CmbBox_BAAChange(const QString &text);
    void Bt_AAAClick();
    void FormResize();
    void Scr_VChange(int position);
    void FormClick();

protected:
    void resizeEvent(QResizeEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void wheelEvent(QWheelEvent *event) override;

private:
    // The texts a save sends, by control: trimmed, dates as yyyy/MM/dd, an empty
    // whole number as 0.
    using Entries = QHash<const QWidget *, QString>;

    void createApplicationBox();
    void createSurveyBox();
    void createPaymentBox();
    void createConstructionBox();
    void createArchiveBox();
    void layOutPanel();
    void connectHandlers();
    QGroupBox *addBox(const QString &caption);

    void fillLists();
    void refillMeters();
    void showNumbers(qint64 customerNumber);
    std::optional<Entries> checkedEntries();
    QString saveStatement(const Entries &entries, const QString &journal) const;
    QString orderStatements(const Entries &entries) const;
    QString receiptStatements(const Entries &entries, const QString &journal) const;
    QString accountStatements(const Entries &entries) const;
    QString archiveStatement(const Entries &entries) const;
    void clearForNextCustomer();

    QList<QGroupBox *> m_boxes;
};
