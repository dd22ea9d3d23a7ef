#pragma once
// The colour picker in use: its window with the swatches and the preview bar,
// and where the picked colour goes, the current document or a field of the
// element dialog.

#include <QObject>
#include <QString>

class ColorSwatch;
class ColorWindow;
class QLabel;
class QWidget;

class ColorChoice : public QObject
{
    Q_OBJECT
public:
    // Builds the picker window, owned by owner.
    explicit ColorChoice(QWidget *owner);

    ColorWindow *window() const { return ColorPicker; }
    QLabel *preview() const { return ColorPreview; }

    // Shows the picker above over; the picked colour goes to the current document.
    void showForDocument(QWidget *over);
    // Shows the picker above over; the picked colour goes to the element
    // dialog's field named by fieldCode.
    void showForField(QWidget *over, int fieldCode);

    void barva_move(ColorSwatch *Sender);
    void barva();
    void color_exit();

Q_SIGNALS:
    // A colour was picked, as its preview text, for the current document.
    void pickedForDocument(const QString &text);
    // A colour was picked for the element dialog's field fieldCode.
    void pickedForField(int fieldCode, const QString &text);

private:
    // True sends the picked colour to the current document, false to the
    // element dialog's field whose code is ColorTarget.
    bool ColorToEditor = false;
    int ColorTarget = 0;
    ColorWindow *ColorPicker;
    QLabel *ColorPreview;
};
