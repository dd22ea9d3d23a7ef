#pragma once
// The bar above a document's text that says its file was changed or removed by
// another program.

#include "platform/noticebar.h"

class FileChangedBar : public NoticeBar
{
    Q_OBJECT
public:
    enum class Kind { Changed, Removed };

    explicit FileChangedBar(Editor *editor);

    void showFor(Kind kind);
    Kind kind() const { return m_kind; }

    QPushButton *reloadButton() const { return m_reload; }
    QPushButton *keepButton() const { return m_keep; }

Q_SIGNALS:
    void reloadRequested();
    void keepRequested();

private:
    Kind m_kind = Kind::Changed;
    QPushButton *m_reload;
    QPushButton *m_keep;
};
