#pragma once

#include <QDialog>

class QLabel;
class QPushButton;

// The about box: the product's picture, a few lines about it and a button to close.
class Tfrm_about : public QDialog
{
    Q_OBJECT

public:
    explicit Tfrm_about(QWidget *parent = nullptr);

    QLabel *aboutPicture;
    QLabel *aboutText;
    QPushButton *closeButton;

private:
    void buildComponents();
    void layOutComponents();
};
