#pragma once

#include "runtime/moduleform.h"

#include <QImage>
#include <QList>
#include <QPoint>
#include <QRect>

#include <optional>

class QFrame;
class QLabel;
class QLineEdit;
class QPushButton;

// 票样设置: the workstation's receipt laid out on screen over the receipt picture (paper
// size, print offset, the place of each layout item) and saved to the layout file. It
// uses no database.
class TTicketlayoutFrm : public ModuleForm
{
    Q_OBJECT

public:
    TTicketlayoutFrm();

    QWidget *Pan_A;
    QLineEdit *Edit_A; // receipt length, mm
    QLineEdit *Edit_B; // receipt width, mm
    QPushButton *bsSkinButton1;
    QPushButton *bsSkinButton2;
    QPushButton *bsSkinButton4;
    QPushButton *bsSkinButton3;
    QWidget *Pan_B;
    QLineEdit *Edit_E;
    QLineEdit *Edit_C;
    QLineEdit *Edit_D;
    QLineEdit *Edit_F;
    QLineEdit *Edit_G;
    QFrame *Pan_C;
    QLabel *Img_A;
    QList<QLabel *> itemBoxes; // the 69 layout items, in the layout's order

    void Lab_YhbhMouseDown(QLabel *box); // the end of a drag: box becomes current
    void Edit_CKeyUp();
    void Edit_DKeyUp();
    void Edit_AKeyUp();
    void Edit_BKeyUp();
    void Pan_BResize();
    void bsSkinButton1Click();
    void bsSkinButton2Click();
    void bsSkinButton4Click();
    void bsSkinButton3Click();

    QLabel *currentItem() const { return m_current; }
    // The item box's place relative to the receipt's top-left corner.
    QPoint itemPosition(const QLabel *box) const;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void createTopBar();
    void createWorkArea();
    void createItemBoxes();
    void connectHandlers();
    // Keeps the work area large enough for the receipt and the opening item blocks.
    void fitWorkArea();
    // The receipt panel and its picture at size (no side below 0); the work area fitted.
    void resizeReceipt(const QSize &size);
    bool dragEvent(QLabel *box, QEvent *event);
    // The panel's side in px for a size typed in mm, or nullopt (after the message)
    // when the text is no number.
    std::optional<int> panelSide(const QLineEdit *edit);
    void showPicture(const QImage &picture);

    QLabel *m_current = nullptr;
    QLabel *m_dragged = nullptr;
    QPoint m_dragStart;   // global mouse position when the drag began
    QPoint m_boxStart;    // the box's place then
    QImage m_picture;     // the background shown; null when none
    QWidget *m_positionBar = nullptr;
    QRect m_openingBlocks; // where the item boxes stand at opening
};
