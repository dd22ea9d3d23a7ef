#pragma once
// A bar above a document's text that tells something about its file, with
// buttons for the answers. It asks nothing: the user may answer when it suits
// (or never). Several bars of one editor stand one under the other.

#include <QFrame>

class Editor;
class QHBoxLayout;
class QLabel;
class QPushButton;

class NoticeBar : public QFrame
{
    Q_OBJECT
public:
    // Lies over the top edge of editor, which makes room for it while it shows.
    explicit NoticeBar(Editor *editor);

    // Shows the bar with text, or updates it where it stands.
    void showText(const QString &text);
    void dismiss();

    QLabel *label() const { return m_label; }
    // A button at the bar's end, in the order added.
    QPushButton *addButton(const QString &caption);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    // Gives the editor room for every bar it shows and puts them in it.
    void placeAll();

    Editor *m_editor;
    QLabel *m_label;
    QHBoxLayout *m_row;
};
