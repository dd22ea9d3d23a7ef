#pragma once
// The About box: the program's name, version, a short description and two
// links, one for mail to the author and one to the author's web page.
//
// A top-level window of its own (no Qt parent), so that disabling the main
// window while it is shown leaves the box itself taking input.

#include <QDialog>
#include <QLabel>

class QFrame;
class QPushButton;

// A label that reports clicks and pointer movement over it.
class LinkLabel : public QLabel
{
    Q_OBJECT
public:
    explicit LinkLabel(const QString &text, QWidget *parent);
    // Blue and underlined, or the window-text colour without underline.
    void setHighlighted(bool on);
    bool highlighted() const { return m_highlighted; }

Q_SIGNALS:
    void clicked();
    void mouseMoved();

protected:
    void mouseMoveEvent(QMouseEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;

private:
    bool m_highlighted = false;
    bool m_pressed = false;
};

class TForm3 : public QDialog
{
    Q_OBJECT
public:
    TForm3();

    // The addresses the links open.
    static QString mailAddress();
    static QString webAddress();
    static QUrl webUrl();

    QLabel *Image1, *Label6, *Label1, *Label5, *Label2;
    QFrame *Bevel1;
    QLabel *Memo1;
    QPushButton *Button1;
    LinkLabel *Label7, *Label3;

    void FormClose();
    void Button1Click();
    void Label3MouseMove();
    void Label7MouseMove();
    void FormMouseMove();
    void Label3Click();
    void Label7Click();

    // Shows the box without waiting for it: centred over centreOn the first time,
    // where it was left afterwards.
    void showOver(QWidget *centreOn);

Q_SIGNALS:
    // The box closed (OK, Enter, Esc or its close box).
    void closed();

protected:
    void mouseMoveEvent(QMouseEvent *event) override;

private:
    void layOut();

    bool m_placed = false;
};
