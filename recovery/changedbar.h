#pragma once
// The bar above a document's text that says its file was changed or removed by
// another program. It asks nothing: the user may go on typing and answer when
// it suits (or never).

#include <QFrame>

class Editor;
class QLabel;
class QPushButton;

class FileChangedBar : public QFrame
{
    Q_OBJECT
public:
    enum class Kind { Changed, Removed };

    // Lies over the top edge of editor, which makes room for it while it shows.
    explicit FileChangedBar(Editor *editor);

    void showFor(Kind kind);
    void dismiss();
    Kind kind() const { return m_kind; }

    QLabel *label() const { return m_label; }
    QPushButton *reloadButton() const { return m_reload; }
    QPushButton *keepButton() const { return m_keep; }

Q_SIGNALS:
    void reloadRequested();
    void keepRequested();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void place();

    Editor *m_editor;
    Kind m_kind = Kind::Changed;
    QLabel *m_label;
    QPushButton *m_reload;
    QPushButton *m_keep;
};
