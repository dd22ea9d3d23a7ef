#include "app/tform1.h"

#include "app/documentset.h"
#include "app/pagechecks.h"
#include "editing/editingmoves.h"
#include "editing/editingtools.h"
#include "html/elementdatabase.h"
#include "html/tform2.h"
#include "platform/displaytext.h"
#include "platform/editor.h"
#include "platform/filedialogs.h"
#include "platform/filedrop.h"
#include "platform/menushortcuts.h"
#include "platform/messagetexts.h"
#include "platform/resultspanel.h"
#include "platform/tabstrip.h"
#include "platform/toolwindows.h"
#include "recovery/documentsafety.h"
#include "settings/programsettings.h"
#include "tools/tform3.h"

#include <QApplication>
#include <QCloseEvent>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QMenu>
#include <QMouseEvent>
#include <QScreen>
#include <QSplitter>
#include <QStatusBar>
#include <QTimer>

#include <utility>

// Pairs of the text shown and the patterns it stands for, separated by semicolons; both file
// dialogs use the same list. The last pattern is a bare *, so that names without a dot match too.
static QList<QPair<QString, QString>> documentFilters()
{
    return {
        {QStringLiteral("Html soubory (*.htm, *.html)"), QStringLiteral("*.htm;*.html")},
        {QStringLiteral("PHP soubory (*.php*)"), QStringLiteral("*.php*")},
        {QStringLiteral("CSS soubory (*.css)"), QStringLiteral("*.css")},
        {QStringLiteral("Textové soubory (*.txt)"), QStringLiteral("*.txt")},
        {QStringLiteral("Šablony (*.sbl)"), QStringLiteral("*.sbl")},
        {QStringLiteral("Všechny soubory (*.*)"), QStringLiteral("*")},
    };
}

TForm1::TForm1(const QString &programDir, QWidget *parent)
    : QMainWindow(parent), m_programDir(programDir)
{
    setWindowTitle(QStringLiteral("Kalto"));
    setMinimumSize(450, 300);
    // Where no window manager places the window, take a useful share of the screen.
    if (const QScreen *screen = QGuiApplication::primaryScreen())
        resize(screen->availableSize() * 3 / 4);
    setFont(toolwindows::uiFont(8));

    auto *central = new QWidget(this);
    m_centralLayout = new QHBoxLayout(central);
    m_centralLayout->setContentsMargins(0, 0, 0, 0);
    m_centralLayout->setSpacing(0);
    m_documentsAndResults = new QSplitter(Qt::Vertical, central);
    m_documentsAndResults->setChildrenCollapsible(false);
    m_tabs = new TabStrip(m_documentsAndResults);
    m_documentsAndResults->addWidget(m_tabs);
    m_documentsAndResults->setStretchFactor(0, 1);
    m_centralLayout->addWidget(m_documentsAndResults, 1);
    setCentralWidget(central);
    connect(m_tabs, &TabStrip::changed, this, &TForm1::TabControl1Change);
    new FileDrop(this, [this](const QStringList &files) { openFromOutside(files); });

    m_menu = buildMainMenu(this);
    connectMenu();
    buildStatusBar();
    m_pickList = new PickList(central, *this);
    m_centralLayout->addWidget(m_pickList->list());
    connect(m_menu.HTMLtag1, &QAction::triggered, this, &TForm1::HTMLtag1Click);
    setupAids();
    setupSettings();
    setupTools();
    m_editing = new EditingTools(this, *this,
                                 {m_menu.shortcuts, m_menu.pravy1, m_menu.Vloit2, m_menu.Zobrazit1},
                                 m_tabs, *m_settings);
    m_checks = new PageChecks(this);
    m_moves = new EditingMoves(this, *this, m_menu.shortcuts, m_menu.pravy1, m_menu.Nstroje1,
                               m_menu.Monosti1, *m_settings);
    setupFileSearch();
    m_safety = new DocumentSafety(this, *this);
    m_documents = new DocumentSet(this, m_tabs, *m_safety, *this);
    // A close asked for while a command waited for a save is asked again.
    connect(m_safety, &DocumentSafety::waitEnded, this, [this] {
        if (std::exchange(m_closeAskedWhileWaiting, false))
            QTimer::singleShot(0, this, &QWidget::close);
    });

    FormCreate();

    createForm2();
    m_pickList->setElementDialog(m_form2);
}

static FileDialog *documentDialog(FileDialog::Kind kind, const QString &title, QWidget *parent)
{
    auto *dialog = new FileDialog(kind, documentFilters(), parent);
    dialog->setWindowTitle(title);
    dialog->setFilterIndex(1);
    return dialog;
}

FileDialog *TForm1::OpenDialog1()
{
    if (!m_openDialog)
        m_openDialog = documentDialog(FileDialog::Kind::Open, QStringLiteral("Otevřít"), this);
    return m_openDialog;
}

FileDialog *TForm1::SaveDialog1()
{
    if (!m_saveDialog)
        m_saveDialog = documentDialog(FileDialog::Kind::Save, QStringLiteral("Uložit jako"), this);
    return m_saveDialog;
}

TForm3 *TForm1::Form3()
{
    if (!m_form3)
        createForm3();
    return m_form3;
}

TForm4 *TForm1::Form4()
{
    if (!m_form4)
        createForm4();
    return m_form4;
}

TForm5 *TForm1::Form5()
{
    if (!m_form5)
        createForm5();
    return m_form5;
}

TForm1::~TForm1()
{
    // Before the editors go: it looks at them one last time.
    delete m_safety;
}

void TForm1::showResultsPanel(ResultsPanel *panel)
{
    if (m_resultsPanel == panel) {
        panel->show();
        return;
    }
    if (m_resultsPanel) {
        m_resultsPanel->hide();
        m_resultsPanel->disconnect(this);
        // The panel belongs to the command that made it, not to the splitter.
        m_resultsPanel->setParent(nullptr);
    }
    m_resultsPanel = panel;
    const bool first = m_documentsAndResults->count() < 2;
    m_documentsAndResults->insertWidget(1, panel);
    m_documentsAndResults->setStretchFactor(1, 0);
    if (first) {
        const int total = m_documentsAndResults->height();
        const int below = qMax(panel->sizeHint().height(), total / 4);
        m_documentsAndResults->setSizes({total - below, below});
    }
    panel->show();
    connect(panel, &ResultsPanel::leaveRequested, this, [this] {
        if (Editor *editor = currentEditor())
            editor->setFocus(Qt::OtherFocusReason);
    });
    connect(panel, &ResultsPanel::closeRequested, this, &TForm1::hideResultsPanel);
}

void TForm1::hideResultsPanel()
{
    if (!m_resultsPanel)
        return;
    const bool hadFocus = m_resultsPanel->isAncestorOf(QApplication::focusWidget());
    m_resultsPanel->hide();
    if (hadFocus)
        if (Editor *editor = currentEditor())
            editor->setFocus(Qt::OtherFocusReason);
}

void TForm1::connectMenu()
{
    m_menu.shortcuts->setEnableRules(m_menu.Soubor1, [this] { Soubor1Click(); });
    m_menu.shortcuts->setEnableRules(m_menu.pravy1, [this] { pravy1Click(); });
    m_menu.shortcuts->setEnableRules(m_menu.Vloit2, [this] { Vloit2Click(); });
    m_menu.shortcuts->setEnableRules(m_menu.Zobrazit1, [this] { Zobrazit1Click(); });
    m_menu.shortcuts->setEnableRules(m_menu.Nstroje1, [this] { Nstroje1Click(); });

    connect(m_menu.Przdn1, &QAction::triggered, this, &TForm1::Przdn1Click);
    connect(m_menu.Otevt1, &QAction::triggered, this, &TForm1::Otevt1Click);
    connect(m_menu.Uloit1, &QAction::triggered, this, &TForm1::Uloit1Click);
    connect(m_menu.Uloitjako1, &QAction::triggered, this, &TForm1::Uloitjako1Click);
    connect(m_menu.Zavt1, &QAction::triggered, this, &TForm1::Zavt1Click);
    connect(m_menu.Uloitve1, &QAction::triggered, this, &TForm1::Uloitve1Click);
    connect(m_menu.Tisk1, &QAction::triggered, this, &TForm1::Tisk1Click);
    connect(m_menu.formatItem, &QAction::triggered, this, &TForm1::chooseFileFormat);
    connect(m_menu.Zavtve1, &QAction::triggered, this, &TForm1::Zavtve1Click);
    connect(m_menu.Konec1, &QAction::triggered, this, &TForm1::Konec1Click);
    connect(m_menu.Zpt1, &QAction::triggered, this, &TForm1::Zpt1Click);
    connect(m_menu.redoItem, &QAction::triggered, this, &TForm1::redo);
    connect(m_menu.Koprovat1, &QAction::triggered, this, &TForm1::Koprovat1Click);
    connect(m_menu.Vyjmout1, &QAction::triggered, this, &TForm1::Vyjmout1Click);
    connect(m_menu.Vloit1, &QAction::triggered, this, &TForm1::Vloit1Click);
    connect(m_menu.Vybratve1, &QAction::triggered, this, &TForm1::Vybratve1Click);
    connect(m_menu.Dal1, &QAction::triggered, this, &TForm1::Dal1Click);
    connect(m_menu.Pedchoz1, &QAction::triggered, this, &TForm1::Pedchoz1Click);
    connect(m_menu.Oprogramu1, &QAction::triggered, this, &TForm1::Oprogramu1Click);
}

void TForm1::buildStatusBar()
{
    QStatusBar *bar = statusBar();
    bar->setSizeGripEnabled(true);
    // 60 and 42 pixels, widened where the font would clip the panels' texts.
    const QString widest[2] = {QStringLiteral("999 : 9999"), texts::Modified};
    // The format panel after them as wide as its text.
    const int widths[4] = {60, 42, 0, -1};
    for (int i = 0; i < 4; ++i) {
        auto *panel = new QLabel(bar);
        // Paths are shown as they are: no markup, one line.
        panel->setTextFormat(Qt::PlainText);
        panel->setFrameShape(QFrame::Panel);
        panel->setFrameShadow(QFrame::Sunken);
        if (widths[i] > 0) {
            const int needed = panel->fontMetrics().horizontalAdvance(widest[i]) + 10;
            panel->setFixedWidth(qMax(widths[i], needed));
            if (i == int(StatusPanel::Caret))
                m_caretPanelWidth = qMax(widths[i], needed);
            bar->addWidget(panel);
        } else if (widths[i] < 0) {
            bar->addWidget(panel);
        } else {
            // A long path is cut at the panel's edge, not widening the window.
            panel->setSizePolicy(QSizePolicy::Ignored, panel->sizePolicy().verticalPolicy());
            bar->addWidget(panel, 1);
        }
        m_statusPanels[i] = panel;
    }
    // A click on the format panel opens its dialog.
    QLabel *format = m_statusPanels[int(StatusPanel::Format)];
    format->setCursor(Qt::PointingHandCursor);
    format->setToolTip(QStringLiteral("Kódování a konce řádků: klepnutím změníte"));
    format->installEventFilter(this);
}

bool TForm1::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_statusPanels[int(StatusPanel::Format)] &&
        event->type() == QEvent::MouseButtonRelease &&
        static_cast<QMouseEvent *>(event)->button() == Qt::LeftButton && currentEditor()) {
        // After the click has ended: the dialog's own loop must not get its release.
        QMetaObject::invokeMethod(this, &TForm1::chooseFileFormat, Qt::QueuedConnection);
        return true;
    }
    return QMainWindow::eventFilter(watched, event);
}

void TForm1::setStatus(StatusPanel panel, const QString &text)
{
    const QString shown = displaytext::visible(text);
    QLabel *label = m_statusPanels[int(panel)];
    label->setText(shown);
    // A caret far into a long line or a long document needs more digits than
    // the panel's width holds: it widens rather than cut them off.
    if (panel == StatusPanel::Caret) {
        const int needed = label->fontMetrics().horizontalAdvance(shown) + 10;
        const int width = qMax(m_caretPanelWidth, needed);
        if (width != label->maximumWidth())
            label->setFixedWidth(width);
    }
    if (panel == StatusPanel::Path)
        label->setToolTip(shown);
    // Without a document the format panel would be an empty frame at the edge.
    if (panel == StatusPanel::Format)
        label->setVisible(!shown.isEmpty());
}

// ---- Enable rules ---------------------------------------------------------

void TForm1::Soubor1Click()
{
    const int n = documentCount();
    m_menu.Zavt1->setEnabled(n > 0);
    m_menu.Zavtve1->setEnabled(n > 0);
    m_menu.Uloitjako1->setEnabled(n > 0);
    m_menu.Uloitve1->setEnabled(n > 0);
    m_menu.Tisk1->setEnabled(n > 0);
    m_menu.formatItem->setEnabled(n > 0);
    m_menu.Uloit1->setEnabled(n > 0 && currentEditor()->modified());
    m_menu.Otevtposledn1->menuAction()->setEnabled(!m_menu.Otevtposledn1->actions().isEmpty());
}

void TForm1::pravy1Click()
{
    const int n = documentCount();
    const bool selection = n > 0 && currentEditor()->hasSelection();
    m_menu.Koprovat1->setEnabled(selection);
    m_menu.Vyjmout1->setEnabled(selection);
    m_menu.Vloit1->setEnabled(n > 0);
    m_menu.Vybratve1->setEnabled(n > 0);
    m_menu.Zpt1->setEnabled(n > 0 && currentEditor()->canUndo());
    // Only a history of several steps has anything to redo.
    m_menu.redoItem->setEnabled(n > 0 && currentEditor()->canRedo());
}

void TForm1::Vloit2Click()
{
    const bool any = documentCount() > 0;
    for (QAction *a :
         {m_menu.Datumaas1, m_menu.Barvu1, m_menu.Enterbr1, m_menu.Pevnoumezeru1, m_menu.HTMLtag1})
        a->setEnabled(any);
}

void TForm1::Zobrazit1Click()
{
    m_menu.Dal1->setEnabled(documentCount() > 1);
    m_menu.Pedchoz1->setEnabled(documentCount() > 1);
}

void TForm1::Nstroje1Click()
{
    m_menu.InternetExplorer1->setEnabled(documentCount() > 0);
    m_menu.Uloitjakoablonu1->setEnabled(documentCount() > 0);
}

// ---- Editing --------------------------------------------------------------

void TForm1::Zpt1Click()
{
    if (Editor *e = currentEditor())
        e->undoOnce();
}

void TForm1::redo()
{
    if (Editor *e = currentEditor())
        e->redo();
}

void TForm1::Koprovat1Click()
{
    // Needs an open document, as do cut, paste and select all below: without one currentEditor()
    // is null, and pravy1Click is what disables these actions then.
    currentEditor()->copy();
}

void TForm1::Vyjmout1Click()
{
    currentEditor()->cut();
}

void TForm1::Vloit1Click()
{
    currentEditor()->paste();
}

void TForm1::Vybratve1Click()
{
    currentEditor()->selectAll();
}

void TForm1::Dal1Click()
{
    const int n = documentCount();
    // Wraps at the end: with 3 tabs, tab 1 is followed by 2, and 2 by 0.
    setTabIndex(tabIndex() < n - 1 ? tabIndex() + 1 : 0);
    TabControl1Change();
}

void TForm1::Pedchoz1Click()
{
    const int n = documentCount();
    // Wraps the other way: with 3 tabs, tab 0 goes to 2.
    setTabIndex(tabIndex() > 0 ? tabIndex() - 1 : n - 1);
    TabControl1Change();
}

void TForm1::Konec1Click()
{
    // close() sends a close event, so this command goes through closeEvent and its questions like
    // the window's close box.
    close();
}

// ---- Start, activation, closing --------------------------------------------

void TForm1::FormCreate()
{
    openElementDatabase();
    buildTemplateMenu();
    // Before anything is read: the settings file itself may be the one to put back.
    offerInterruptedSaves();
    LoadSettings();
    // The start-up steps look at the settings file once.
    m_settings->beginBatch();
    m_editing->readSettings();
    m_checks->readSettings();
    m_moves->readSettings();
    restoreLeftPanel();
    reopenDocuments();
    readSmartEnter();
    m_settings->endBatch();
}

void TForm1::FormActivate()
{
    TabControl1Change();
    applyFileMask();
}

bool TForm1::event(QEvent *event)
{
    if (event->type() == QEvent::WindowActivate) {
        FormActivate();
        // Comes after FormActivate, when the current tab has been refreshed. The event still goes
        // on to QMainWindow, which needs it for its own handling.
        m_safety->windowActivated();
    }
    return QMainWindow::event(event);
}

void TForm1::closeEvent(QCloseEvent *event)
{
    // While the About box is up this window takes no input, and the window
    // system's close box and Alt+F4 are input too: the box comes forward.
    if (!isEnabled()) {
        event->ignore();
        if (m_form3 && m_form3->isVisible()) {
            m_form3->raise();
            m_form3->activateWindow();
        }
        return;
    }
    // A close asked for while a save is waited for (the window system's close
    // box is no input that waits) would run the close sequence inside the
    // command that waits: that command finishes first, then the close comes.
    if (m_documents->isWaiting()) {
        m_closeAskedWhileWaiting = true;
        event->ignore();
        return;
    }
    // The close sequence and the close handler write the settings file once,
    // at the end of FormClose; a refused close writes what it did.
    m_settings->beginBatch();
    bool canClose = true;
    FormCloseQuery(canClose);
    if (!canClose) {
        m_settings->endBatch();
        event->ignore();
        return;
    }
    FormClose();
    event->accept();
}

// ---- HTML element assistance ----------------------------------------------

void TForm1::createForm2()
{
    // m_syntaxIni is dereferenced here, so openElementDatabase must have run; FormCreate does that
    // as its first step.
    m_form2 = new TForm2(this, *this, *m_syntaxIni);
    // The dialog has no Qt parent (see TForm2), so it goes with this window.
    new toolwindows::WindowKeeper(this, m_form2);
}

void TForm1::openElementDatabase()
{
    m_syntaxIni = new ElementDatabase(elementDatabasePath(programDir()), this);
    m_pickList->setDatabase(m_syntaxIni);
}

void TForm1::HTMLtag1Click()
{
    m_pickList->show(PickList::Mode::Menu);
}

// The section names of the element database serve as the element names; they are asked for at each
// call.
QStringList TForm1::elementNames() const
{
    return m_syntaxIni->readSections();
}

// Also false while the dialog does not exist yet. In the code's scheme 10003 names the third combo
// box and 3 the third edit box.
bool TForm1::setElementDialogField(int fieldCode, const QString &text)
{
    return m_form2 && m_form2->setField(fieldCode, text);
}
