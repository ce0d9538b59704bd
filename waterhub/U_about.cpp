/*
 * Builds a fixed-size box with a picture, a product text and one button that closes it.
 */
#include "waterhub/U_about.h"

#include "waterhub/artwork.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

Tfrm_about::Tfrm_about(QWidget *parent) : QDialog(parent)
{
    // The layout step uses the widgets made by the first call, so the order matters.
    buildComponents();
    layOutComponents();
    connect(closeButton, &QPushButton::clicked, this, &QDialog::accept);
}

void Tfrm_about::buildComponents()
{
    setObjectName(QStringLiteral("frm_about"));
    setWindowTitle(QStringLiteral("关于程序"));
    aboutPicture = new QLabel(this);
    aboutPicture->setObjectName(QStringLiteral("aboutPicture"));
    aboutPicture->setPixmap(artwork::aboutPicture());
    // QLabel detects the tags and shows the text as rich text, so line breaks need br tags.
    aboutText = new QLabel(QStringLiteral("<b>泺芫自来水管理系统</b> V1.0<br><br>"
                                          "自来水公司的客户、水表、抄表与收费管理。<br>"
                                          "用户新装、抄表计划、水量录入、坐收水费、<br>"
                                          "财务报表与数据查询。"),
                           this);
    aboutText->setObjectName(QStringLiteral("aboutText"));
    closeButton = new QPushButton(QStringLiteral("关闭"), this);
    closeButton->setObjectName(QStringLiteral("closeButton"));
}

void Tfrm_about::layOutComponents()
{
    // The two inner rows are made without a parent; addLayout hands them to the dialog's layout.
    auto *body = new QHBoxLayout;
    body->addWidget(aboutPicture, 0, Qt::AlignTop);
    body->addSpacing(12);
    body->addWidget(aboutText, 1);
    auto *buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(closeButton);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(20, 20, 20, 16);
    layout->addLayout(body);
    layout->addLayout(buttons);
    // Comes last, since the size hint must take in the picture, the text and the button.
    setFixedSize(sizeHint());
}
