#pragma once

#include "runtime/moduleform.h"

class QCheckBox;
class QComboBox;
class QLineEdit;
class QPushButton;
class QTabWidget;

namespace ui {
class StringGrid;
}

namespace workorder {
struct EntryArea;
}

// 用户排污: a sewage discharge of a customer meter as a work order from the application
// to the archive, which sets the reading account's last reading and the extra volume
// that its next bill charges.
class TSewagemgrFrm : public ModuleForm
{
    Q_OBJECT

public:
    TSewagemgrFrm();
    void openModule() override;

    QTabWidget *PageControl;
    // 排污申请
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
    // 勘查施工
    QWidget *Sheet_B;
    ui::StringGrid *SGrid_B;
    QWidget *Sheet_BA;
    QLineEdit *Edit_BAA;
    QLineEdit *Edit_BAB;
    QLineEdit *Edit_BAC;
    QLineEdit *Edit_BAD;
    QLineEdit *Edit_BAE;
    QLineEdit *Edit_BAF;
    QLineEdit *DtEdit_BAA;
    QCheckBox *RadBox_BAA;
    QPushButton *Bt_BAB;
    QPushButton *Bt_BAA;
    QWidget *Sheet_BB;
    QLineEdit *Edit_BBA;
    QLineEdit *Edit_BBB;
    QLineEdit *Edit_BBC;
    QLineEdit *Edit_BBD;
    QLineEdit *Edit_BBE;
    QLineEdit *Edit_BBF;
    QLineEdit *DtEdit_BBA;
    QCheckBox *RadBox_BBA;
    QPushButton *Bt_BBA;
    QPushButton *Bt_BBB;
    // 排污归档
    QWidget *Sheet_C;
    ui::StringGrid *SGrid_C;
    QWidget *Sheet_CA;
    QLineEdit *Edit_CAA;
    QLineEdit *Edit_CAB;
    QLineEdit *Edit_CAC;
    QPushButton *Bt_CAA;
    QPushButton *Bt_CAB;

    void Sheet_AShow();
    void Bt_AAClick();
    void SGrid_AClick();
    void Bt_ABClick();
    void Sheet_BAShow();
    void Sheet_BBShow();
    void SGrid_BClick();
    void Bt_BABClick();
    void Bt_BBAClick();
    void Sheet_CShow();
    void SGrid_CClick();
    void Bt_CAAClick();
    void Bt_ACClick();

private:
    // The controls of the survey entry or of its correction (same captions).
    struct SurveyFields
    {
        QLineEdit *&customer, *&holder, *&base, *&start, *&end, *&surveyor, *&date;
        QCheckBox *&charged;
    };

    void createApplicationTab();
    void createSurveyTab();
    void addSurveyFields(workorder::EntryArea &area, const char *letters, SurveyFields fields);
    void createArchiveTab();
    void connectHandlers();

    // The survey commit of the entry (the order goes on to the archive) or of the
    // correction (it stays there).
    void commitSurvey(bool correction);
    void clearSurvey(bool correction);
};
