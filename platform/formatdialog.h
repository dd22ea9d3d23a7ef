#pragma once
// The dialog of a document's encoding and line breaks: read its file again in
// another encoding, or choose the encoding, byte order mark and break style
// the next save writes. It only asks; the caller does what was chosen.

#include "platform/textfile.h"

#include <QDialog>
#include <QString>

class QCheckBox;
class QComboBox;
class QLabel;
class QPushButton;

class FormatDialog : public QDialog
{
    Q_OBJECT
public:
    // What the document is now and what it allows.
    struct Document
    {
        textfile::Format format;
        bool byteOrderMark = false;
        // Its file's breaks were not all alike: each can keep its own.
        bool ownBreaksPossible = false;
        // Its file can be read again (it has one on disk).
        bool canReopen = false;
        // The text may be changed (not read-only).
        bool canChange = true;
        // The encoding the page's head names for itself; empty when none.
        QString declared;
    };
    enum class Choice { None, Reopen, Save };

    explicit FormatDialog(const Document &document, QWidget *parent = nullptr);

    // After exec: what the user chose (None when cancelled).
    Choice choice() const { return m_choice; }
    // The encoding to read the file in again.
    textfile::Encoding reopenEncoding() const;
    // What the next save is to write; ownBreaks false when a break style was
    // chosen for every break.
    textfile::Format saveFormat() const;
    bool byteOrderMark() const;

private:
    void encodingChosen();

    Document m_document;
    Choice m_choice = Choice::None;
    QComboBox *m_reopenEncoding = nullptr;
    QPushButton *m_reopen = nullptr;
    QComboBox *m_saveEncoding = nullptr;
    QCheckBox *m_byteOrderMark = nullptr;
    QComboBox *m_breaks = nullptr;
    QLabel *m_declaration = nullptr;
};
