#pragma once
// Files dragged onto a window from outside. A drag that carries nothing but
// local files is taken by the window wherever it is dropped, the documents'
// editors included, and its files go to a callback; any other drag (text, a
// web address, text moved inside a document) is left to the widget under the
// mouse as before.

#include <QObject>
#include <QStringList>

#include <functional>

class QMimeData;
class QWidget;

class FileDrop : public QObject
{
public:
    // Becomes a child of window and makes it accept drops.
    FileDrop(QWidget *window, std::function<void(const QStringList &)> open);

    // The local files a drag carries, in its order; empty unless every URL
    // it carries is a local file.
    static QStringList localFiles(const QMimeData *data);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    QWidget *m_window;
    std::function<void(const QStringList &)> m_open;
};
