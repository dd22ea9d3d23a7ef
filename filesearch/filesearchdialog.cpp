/*
 * Collects a search text, folder, file mask and options, and lets the window close with them only
 * once they can be used. The widgets hold the whole state: setQuery() fills them before the dialog
 * is run and query() builds a fresh Query from them. Edits to the text, the folder or the regular
 * expression box go through update(), which sets the search button and drops an outdated message.
 * accept() checks the same query() result that the caller reads afterwards.
 */
#include "filesearch/filesearchdialog.h"

#include "platform/messagetexts.h"
#include "settings/filemask.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

FileSearchDialog::FileSearchDialog(QWidget *parent) : QDialog(parent)
{
    setWindowTitle(QStringLiteral("Hledat v souborech"));
    m_pattern = new QLineEdit(this);
    m_folder = new QLineEdit(this);
    m_browse = new QPushButton(QStringLiteral("&Procházet…"), this);
    // Push buttons in a QDialog are auto-default, so Enter with the focus here would open the
    // folder chooser instead of starting the search.
    m_browse->setAutoDefault(false);
    m_mask = new QComboBox(this);
    m_mask->setEditable(true);
    // A mask typed by hand is used but not added to the list.
    m_mask->setInsertPolicy(QComboBox::NoInsert);
    m_mask->addItem(filesearch::Query().mask);
    for (const filemask::Filter &f : filemask::filters())
        m_mask->addItem(f.mask);
    m_matchCase = new QCheckBox(QStringLiteral("Rozlišovat &velikost písmen"), this);
    m_wholeWords = new QCheckBox(QStringLiteral("&Celá slova"), this);
    m_regularExpression = new QCheckBox(QStringLiteral("&Regulární výraz"), this);
    m_subfolders = new QCheckBox(QStringLiteral("Včetně po&dsložek"), this);
    m_message = new QLabel(this);
    m_message->setWordWrap(true);
    m_message->hide();

    auto *folderRow = new QHBoxLayout;
    folderRow->addWidget(m_folder, 1);
    folderRow->addWidget(m_browse);
    auto *form = new QFormLayout;
    form->addRow(QStringLiteral("&Hledat:"), m_pattern);
    // addRow() with a text makes the label the buddy of a widget, but not of a layout; without
    // this label Alt+S would not reach the folder field.
    auto *folderLabel = new QLabel(QStringLiteral("Ve &složce:"), this);
    folderLabel->setBuddy(m_folder);
    form->addRow(folderLabel, folderRow);
    form->addRow(QStringLiteral("S&oubory:"), m_mask);
    auto *options = new QVBoxLayout;
    for (QCheckBox *box : {m_matchCase, m_wholeWords, m_regularExpression, m_subfolders})
        options->addWidget(box);

    auto *buttons = new QDialogButtonBox(this);
    m_search = buttons->addButton(QStringLiteral("Hledat"), QDialogButtonBox::AcceptRole);
    m_search->setDefault(true);
    buttons->addButton(QStringLiteral("Zavřít"), QDialogButtonBox::RejectRole);
    // Leads to the override below, so the button and Enter both pass its checks.
    connect(buttons, &QDialogButtonBox::accepted, this, &FileSearchDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);

    auto *layout = new QVBoxLayout(this);
    layout->addLayout(form);
    layout->addLayout(options);
    layout->addWidget(m_message);
    layout->addWidget(buttons);
    setMinimumWidth(fontMetrics().averageCharWidth() * 70);

    connect(m_browse, &QPushButton::clicked, this, &FileSearchDialog::chooseFolder);
    connect(m_pattern, &QLineEdit::textChanged, this, &FileSearchDialog::update);
    connect(m_folder, &QLineEdit::textChanged, this, &FileSearchDialog::update);
    // The same text can be valid as plain text and invalid as an expression, "(" for example, so
    // switching this outdates the message.
    connect(m_regularExpression, &QCheckBox::toggled, this, &FileSearchDialog::update);
    update();
}

void FileSearchDialog::setQuery(const filesearch::Query &query)
{
    m_pattern->setText(query.pattern);
    m_folder->setText(QDir::toNativeSeparators(query.folder));
    // The box is editable, so a mask that is not in its list is shown as well.
    m_mask->setCurrentText(query.mask);
    m_matchCase->setChecked(query.options.matchCase);
    m_wholeWords->setChecked(query.options.wholeWords);
    m_regularExpression->setChecked(query.options.regularExpression);
    m_subfolders->setChecked(query.subfolders);
    m_message->hide();
    m_pattern->selectAll();
    m_pattern->setFocus(Qt::OtherFocusReason);
    // The setters signal only real changes; refilling with equal values would not reach update()
    // by itself.
    update();
}

// The search text is taken untrimmed, since spaces at its ends are part of what is looked for; the
// folder and mask are trimmed. An empty mask becomes "*.*".
filesearch::Query FileSearchDialog::query() const
{
    filesearch::Query q;
    q.pattern = m_pattern->text();
    q.folder = QDir::fromNativeSeparators(m_folder->text().trimmed());
    q.mask = m_mask->currentText().trimmed();
    if (q.mask.isEmpty())
        q.mask = QStringLiteral("*.*");
    q.subfolders = m_subfolders->isChecked();
    q.options.matchCase = m_matchCase->isChecked();
    q.options.wholeWords = m_wholeWords->isChecked();
    q.options.regularExpression = m_regularExpression->isChecked();
    return q;
}

// Hides QWidget::update(): a plain update() in this class sets the button and message and asks for
// no repaint. A search text of one space enables the button, a folder of spaces does not.
void FileSearchDialog::update()
{
    m_search->setEnabled(!m_pattern->text().isEmpty() && !m_folder->text().trimmed().isEmpty());
    m_message->hide();
}

// Reports one problem at a time, the search text before the folder. isValid() is false for an
// empty text as well as for a bad expression, so emptiness picks the message. On a problem the
// base accept() is not called, which keeps the window open and its fields as they are.
void FileSearchDialog::accept()
{
    const filesearch::Query q = query();
    const filesearch::LineMatcher matcher(q.pattern, q.options);
    QString problem;
    if (!matcher.isValid())
        problem = q.pattern.isEmpty() ? texts::EnterSearchText
                                      : texts::badRegex(texts::regexReason(matcher.patternError()),
                                                        matcher.patternErrorOffset());
    else if (!QFileInfo(q.folder).isDir())
        problem = QStringLiteral("Složka „%1“ neexistuje.").arg(QDir::toNativeSeparators(q.folder));
    if (!problem.isEmpty()) {
        m_message->setText(problem);
        m_message->show();
        return;
    }
    QDialog::accept();
}

void FileSearchDialog::chooseFolder()
{
    QFileDialog dialog(this, QStringLiteral("Vyberte složku"), m_folder->text());
    dialog.setFileMode(QFileDialog::Directory);
    dialog.setOption(QFileDialog::ShowDirsOnly);
    dialog.setOption(QFileDialog::DontUseNativeDialog);
    // Cancelling leaves the field alone; a chosen folder goes through textChanged and so through
    // update().
    if (dialog.exec() == QDialog::Accepted && !dialog.selectedFiles().isEmpty())
        m_folder->setText(QDir::toNativeSeparators(dialog.selectedFiles().constFirst()));
}
