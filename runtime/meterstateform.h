#pragma once

#include "runtime/moduleform.h"

class QComboBox;
class QLineEdit;
class QPushButton;

namespace ui {
class StringGrid;
}

// The screen 水表回库 and 水表校验 share: a list of the meters in one state and
// two buttons that move the picked meter on, each after a question.
class MeterStateForm : public ModuleForm
{
    Q_OBJECT

public:
    struct Texts
    {
        const char *formName;
        QString listCaption;
        QString incomingState;
        QString keepCaption; // Bt_BB
        QString keepState;
        QString keepQuestion;
        QString scrapCaption; // Bt_CA, to 作废
        QString scrapQuestion;
    };

    explicit MeterStateForm(const Texts &texts);
    void openModule() override;

    ui::StringGrid *SGrid_A;
    QLineEdit *Edit_BB;
    QComboBox *CmbBox_BB;
    QLineEdit *Edit_BC;
    QLineEdit *Edit_BD;
    QLineEdit *DtEdit_BA;
    QLineEdit *DtEdit_BB;
    QLineEdit *Edit_BE;
    QPushButton *Bt_BB;
    QPushButton *Bt_CA;
    QPushButton *Bt_BC;

    void SGrid_AClick();
    void Bt_BBClick();
    void Bt_CAClick();
    void Bt_BCClick();

private:
    void createList();
    void createPanel();
    void connectHandlers();

    QString listStatement() const;
    void list();
    // Moves the picked meter from the listed state to `to` after the question.
    void changeState(const QString &to, const QString &question);

    Texts m_texts;
};
