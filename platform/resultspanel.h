#pragma once
// A list of places found in documents (search results, problems of a page),
// shown below the documents. Rows arrive while the work still runs; Enter or a
// double click on a row asks the window to go there.

#include <QList>
#include <QString>
#include <QWidget>

class QLabel;
class QModelIndex;
class QToolButton;
class QTreeView;
class ResultsModel;

struct ResultRow
{
    QString place;      // what the row belongs to as shown, e.g. a file relative to the folder
    int line = 0;       // 1-based; 0 when the row has no place in a text
    int column = 0;     // 1-based; 0 when only the line is known
    QString text;       // the line or the message
    int markStart = -1; // the part of text drawn marked, -1 for none
    int markLength = 0;
    QString kind;     // e.g. "Chyba", "Varování"
    QString filePath; // the file to open, empty for the current document
};

class ResultsPanel : public QWidget
{
    Q_OBJECT
public:
    explicit ResultsPanel(QWidget *parent = nullptr);

    void setTitle(const QString &title);
    QString title() const;
    void clear();
    // Appended to the end; the columns that say nothing for every row stay hidden.
    void addRows(const QList<ResultRow> &rows);
    void setStatus(const QString &text);
    QString status() const;
    // While busy the panel offers "Zastavit" and Esc asks to stop.
    void setBusy(bool busy);
    bool isBusy() const { return m_busy; }

    int rowCount() const;
    const ResultRow &row(int index) const;
    int currentRow() const;
    void focusFirstRow();

    QTreeView *view() const { return m_view; }

Q_SIGNALS:
    void activated(int row);
    void stopRequested();
    void leaveRequested();
    void closeRequested();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    // Shows the columns that say something for any row so far.
    void updateColumns(const QList<ResultRow> &added);

    ResultsModel *m_model;
    QTreeView *m_view;
    QLabel *m_title;
    QLabel *m_status;
    QToolButton *m_stop;
    QToolButton *m_close;
    bool m_busy = false;
    bool m_anyPlace = false;
    bool m_anyLine = false;
    bool m_anyColumn = false;
    bool m_anyKind = false;
};
