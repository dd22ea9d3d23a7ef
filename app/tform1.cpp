#include "app/tform1.h"

#include "editing/editingtools.h"
#include "html/elementdatabase.h"
#include "html/tform2.h"
#include "platform/displaytext.h"
#include "platform/editor.h"
#include "platform/filedialogs.h"
#include "platform/filedrop.h"
#include "platform/menushortcuts.h"
#include "platform/messagetexts.h"
#include "platform/tabstrip.h"
#include "platform/toolwindows.h"
#include "recovery/documentsafety.h"
#include "settings/settingsini.h"
#include "tools/tform3.h"

#include <QCloseEvent>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QMenuBar>
#include <QScreen>
#include <QStatusBar>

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
    centralLayout = new QHBoxLayout(central);
    centralLayout->setContentsMargins(0, 0, 0, 0);
    centralLayout->setSpacing(0);
    TabControl1 = new TabStrip(central);
    centralLayout->addWidget(TabControl1, 1);
    setCentralWidget(central);
    connect(TabControl1, &TabStrip::changed, this, &TForm1::TabControl1Change);
    new FileDrop(this, [this](const QStringList &files) { openFromOutside(files); });

    OpenDialog1 = new FileDialog(FileDialog::Kind::Open, documentFilters(), this);
    OpenDialog1->setWindowTitle(QStringLiteral("Otevřít"));
    OpenDialog1->setFilterIndex(1);
    SaveDialog1 = new FileDialog(FileDialog::Kind::Save, documentFilters(), this);
    SaveDialog1->setWindowTitle(QStringLiteral("Uložit jako"));
    SaveDialog1->setFilterIndex(1);

    buildMenu();
    buildStatusBar();
    m_pickList = new PickList(central, *this);
    centralLayout->addWidget(m_pickList->list());
    connect(HTMLtag1, &QAction::triggered, this, &TForm1::HTMLtag1Click);
    setupAids();
    setupSettings();
    setupTools();
    editing = new EditingTools(this);
    safety = new DocumentSafety(this, *this);

    FormCreate();

    createForm2();
    m_pickList->setElementDialog(Form2);
    createForm3();
    createForm4();
    createForm5();
}

TForm1::~TForm1()
{
    // Before the editors go: it looks at them one last time.
    delete safety;
}

void TForm1::buildMenu()
{
    shortcuts = new MenuShortcuts(this);
    QMenuBar *bar = menuBar();
    auto item = [this](QMenu *top, QMenu *menu, const QString &caption,
                       const QList<QKeySequence> &keys = {}) {
        QAction *a = menu->addAction(caption);
        if (!keys.isEmpty())
            shortcuts->add(top, a, keys);
        return a;
    };
    const auto ctrl = Qt::ControlModifier, shift = Qt::ShiftModifier, alt = Qt::AltModifier;

    Soubor1 = bar->addMenu(QStringLiteral("&Soubor"));
    Nov1 = Soubor1->addMenu(QStringLiteral("&Nový"));
    Przdn1 = item(Soubor1, Nov1, QStringLiteral("&Prázdný"), {QKeySequence(ctrl | Qt::Key_N)});
    Otevt1 = item(Soubor1, Soubor1, QStringLiteral("&Otevřít"), {QKeySequence(ctrl | Qt::Key_O)});
    Otevtposledn1 = Soubor1->addMenu(QStringLiteral("Otevřít &poslední"));
    Otevtposledn1->menuAction()->setEnabled(false);
    Uloit1 = item(Soubor1, Soubor1, QStringLiteral("&Uložit"), {QKeySequence(ctrl | Qt::Key_S)});
    Uloitjako1 = item(Soubor1, Soubor1, QStringLiteral("Uložit &jako ..."));
    Zavt1 = item(Soubor1, Soubor1, QStringLiteral("&Zavřít"), {QKeySequence(ctrl | Qt::Key_F4)});
    Soubor1->addSeparator();
    Uloitve1 = item(Soubor1, Soubor1, QStringLiteral("Uložit &vše"),
                    {QKeySequence(shift | ctrl | Qt::Key_S)});
    Zavtve1 = item(Soubor1, Soubor1, QStringLiteral("Zavřít vš&e"),
                   {QKeySequence(shift | ctrl | Qt::Key_F4)});
    Soubor1->addSeparator();
    Konec1 = item(Soubor1, Soubor1, QStringLiteral("&Konec"), {QKeySequence(alt | Qt::Key_F4)});

    pravy1 = bar->addMenu(QStringLiteral("Ú&pravy"));
    Zpt1 = item(pravy1, pravy1, QStringLiteral("&Zpět"), {QKeySequence(ctrl | Qt::Key_Z)});
    pravy1->addSeparator();
    Koprovat1 =
        item(pravy1, pravy1, QStringLiteral("&Kopírovat"), {QKeySequence(ctrl | Qt::Key_C)});
    Vyjmout1 = item(pravy1, pravy1, QStringLiteral("&Vyjmout"), {QKeySequence(ctrl | Qt::Key_X)});
    Vloit1 = item(pravy1, pravy1, QStringLiteral("V&ložit"), {QKeySequence(ctrl | Qt::Key_V)});
    pravy1->addSeparator();
    Vybratve1 =
        item(pravy1, pravy1, QStringLiteral("Vybrat &vše"), {QKeySequence(ctrl | Qt::Key_A)});

    Vloit2 = bar->addMenu(QStringLiteral("&Vložit"));
    Datumaas1 = item(Vloit2, Vloit2, QStringLiteral("&Datum a Čas"),
                     {QKeySequence(shift | ctrl | Qt::Key_D)});
    Barvu1 =
        item(Vloit2, Vloit2, QStringLiteral("&Barvu"), {QKeySequence(shift | ctrl | Qt::Key_C)});
    Enterbr1 = item(Vloit2, Vloit2, QStringLiteral("&Enter <br>"),
                    {QKeySequence(shift | ctrl | Qt::Key_Return)});
    Pevnoumezeru1 = item(Vloit2, Vloit2, QStringLiteral("&Pevnou mezeru"),
                         {QKeySequence(shift | ctrl | Qt::Key_Space)});
    HTMLtag1 =
        item(Vloit2, Vloit2, QStringLiteral("&HTML tag"), {QKeySequence(ctrl | Qt::Key_Space)});

    Zobrazit1 = bar->addMenu(QStringLiteral("&Zobrazit"));
    Dal1 =
        item(Zobrazit1, Zobrazit1, QStringLiteral("&Další"), {QKeySequence(alt | Qt::Key_Right)});
    Pedchoz1 = item(Zobrazit1, Zobrazit1, QStringLiteral("&Předchozí"),
                    {QKeySequence(alt | Qt::Key_Left)});
    Zobrazit1->addSeparator();
    Panelprojektu1 = item(Zobrazit1, Zobrazit1, QStringLiteral("&Levý panel"));
    Panelprojektu1->setCheckable(true);

    Nstroje1 = bar->addMenu(QStringLiteral("&Nástroje"));
    InternetExplorer1 = item(Nstroje1, Nstroje1, QStringLiteral("&Otevřít ve výchozím prohlížeči"),
                             {QKeySequence(Qt::Key_F9)});
    Uloitjakoablonu1 = item(Nstroje1, Nstroje1, QStringLiteral("Uložit jako š&ablonu..."));
    Nstroje1->addSeparator();
    Monosti1 = item(Nstroje1, Nstroje1, QStringLiteral("&Možnosti"));

    Npovda1 = bar->addMenu(QStringLiteral("N&ápověda"));
    Oprogramu1 = item(Npovda1, Npovda1, QStringLiteral("&O programu"));

    shortcuts->setEnableRules(Soubor1, [this] { Soubor1Click(); });
    shortcuts->setEnableRules(pravy1, [this] { pravy1Click(); });
    shortcuts->setEnableRules(Vloit2, [this] { Vloit2Click(); });
    shortcuts->setEnableRules(Zobrazit1, [this] { Zobrazit1Click(); });
    shortcuts->setEnableRules(Nstroje1, [this] { Nstroje1Click(); });

    connect(Przdn1, &QAction::triggered, this, &TForm1::Przdn1Click);
    connect(Otevt1, &QAction::triggered, this, &TForm1::Otevt1Click);
    connect(Uloit1, &QAction::triggered, this, &TForm1::Uloit1Click);
    connect(Uloitjako1, &QAction::triggered, this, &TForm1::Uloitjako1Click);
    connect(Zavt1, &QAction::triggered, this, &TForm1::Zavt1Click);
    connect(Uloitve1, &QAction::triggered, this, &TForm1::Uloitve1Click);
    connect(Zavtve1, &QAction::triggered, this, &TForm1::Zavtve1Click);
    connect(Konec1, &QAction::triggered, this, &TForm1::Konec1Click);
    connect(Zpt1, &QAction::triggered, this, &TForm1::Zpt1Click);
    connect(Koprovat1, &QAction::triggered, this, &TForm1::Koprovat1Click);
    connect(Vyjmout1, &QAction::triggered, this, &TForm1::Vyjmout1Click);
    connect(Vloit1, &QAction::triggered, this, &TForm1::Vloit1Click);
    connect(Vybratve1, &QAction::triggered, this, &TForm1::Vybratve1Click);
    connect(Dal1, &QAction::triggered, this, &TForm1::Dal1Click);
    connect(Pedchoz1, &QAction::triggered, this, &TForm1::Pedchoz1Click);
    connect(Oprogramu1, &QAction::triggered, this, &TForm1::Oprogramu1Click);
}

void TForm1::buildStatusBar()
{
    QStatusBar *bar = statusBar();
    bar->setSizeGripEnabled(true);
    // 60 and 42 pixels, widened where the font would clip the panels' texts.
    const QString widest[2] = {QStringLiteral("999 : 9999"), texts::Modified};
    const int widths[3] = {60, 42, 0};
    for (int i = 0; i < 3; ++i) {
        auto *panel = new QLabel(bar);
        // Paths are shown as they are: no markup, one line.
        panel->setTextFormat(Qt::PlainText);
        panel->setFrameShape(QFrame::Panel);
        panel->setFrameShadow(QFrame::Sunken);
        if (widths[i] > 0) {
            const int needed = panel->fontMetrics().horizontalAdvance(widest[i]) + 10;
            panel->setFixedWidth(qMax(widths[i], needed));
            bar->addWidget(panel);
        } else {
            // A long path is cut at the panel's edge, not widening the window.
            panel->setSizePolicy(QSizePolicy::Ignored, panel->sizePolicy().verticalPolicy());
            bar->addWidget(panel, 1);
        }
        m_statusPanels[i] = panel;
    }
}

void TForm1::setStatus(StatusPanel panel, const QString &text)
{
    const QString shown = displaytext::visible(text);
    QLabel *label = m_statusPanels[int(panel)];
    label->setText(shown);
    if (panel == StatusPanel::Path)
        label->setToolTip(shown);
}

// ---- Enable rules ---------------------------------------------------------

void TForm1::Soubor1Click()
{
    const int n = documentCount();
    Zavt1->setEnabled(n > 0);
    Zavtve1->setEnabled(n > 0);
    Uloitjako1->setEnabled(n > 0);
    Uloitve1->setEnabled(n > 0);
    Uloit1->setEnabled(n > 0 && currentEditor()->modified());
    Otevtposledn1->menuAction()->setEnabled(!Otevtposledn1->actions().isEmpty());
}

void TForm1::pravy1Click()
{
    const int n = documentCount();
    const bool selection = n > 0 && currentEditor()->hasSelection();
    Koprovat1->setEnabled(selection);
    Vyjmout1->setEnabled(selection);
    Vloit1->setEnabled(n > 0);
    Vybratve1->setEnabled(n > 0);
    Zpt1->setEnabled(n > 0 && currentEditor()->canUndo());
}

void TForm1::Vloit2Click()
{
    const bool any = documentCount() > 0;
    for (QAction *a : {Datumaas1, Barvu1, Enterbr1, Pevnoumezeru1, HTMLtag1})
        a->setEnabled(any);
}

void TForm1::Zobrazit1Click()
{
    Dal1->setEnabled(documentCount() > 1);
    Pedchoz1->setEnabled(documentCount() > 1);
}

void TForm1::Nstroje1Click()
{
    InternetExplorer1->setEnabled(documentCount() > 0);
    Uloitjakoablonu1->setEnabled(documentCount() > 0);
}

// ---- Editing --------------------------------------------------------------

void TForm1::Zpt1Click()
{
    if (Editor *e = currentEditor())
        e->undoOnce();
}

void TForm1::Koprovat1Click()
{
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
    setTabIndex(tabIndex() < n - 1 ? tabIndex() + 1 : 0);
    TabControl1Change();
}

void TForm1::Pedchoz1Click()
{
    const int n = documentCount();
    setTabIndex(tabIndex() > 0 ? tabIndex() - 1 : n - 1);
    TabControl1Change();
}

void TForm1::Konec1Click()
{
    close();
}

// ---- Start, activation, closing --------------------------------------------

void TForm1::FormCreate()
{
    openElementDatabase();
    buildColorPicker();
    buildTemplateMenu();
    // Before anything is read: the settings file itself may be the one to put back.
    offerInterruptedSaves();
    LoadSettings();
    // The start-up steps look at the settings file once.
    settingsIni->beginBatch();
    editing->readSettings();
    restoreLeftPanel();
    reopenDocuments();
    readSmartEnter();
    checkSettingsWrite(settingsIni->endBatch());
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
        safety->windowActivated();
    }
    return QMainWindow::event(event);
}

void TForm1::closeEvent(QCloseEvent *event)
{
    // While the About box is up this window takes no input, and the window
    // system's close box and Alt+F4 are input too: the box comes forward.
    if (!isEnabled()) {
        event->ignore();
        if (Form3 && Form3->isVisible()) {
            Form3->raise();
            Form3->activateWindow();
        }
        return;
    }
    // The close sequence and the close handler write the settings file once,
    // at the end of FormClose; a refused close writes what it did.
    if (settingsIni)
        settingsIni->beginBatch();
    bool canClose = true;
    FormCloseQuery(canClose);
    if (!canClose) {
        if (settingsIni)
            checkSettingsWrite(settingsIni->endBatch());
        event->ignore();
        return;
    }
    FormClose();
    event->accept();
}

// ---- HTML element assistance ----------------------------------------------

void TForm1::createForm2()
{
    Form2 = new TForm2(this, *this, *SyntaxIni);
    // The dialog has no Qt parent (see TForm2), so it goes with this window.
    new toolwindows::WindowKeeper(this, Form2);
}

void TForm1::openElementDatabase()
{
    SyntaxIni = new ElementDatabase(elementDatabasePath(programDir()), this);
    m_pickList->setDatabase(SyntaxIni);
}

void TForm1::Timer1Timer()
{
    m_pickList->Timer1Timer();
}

void TForm1::HTMLtag1Click()
{
    m_pickList->show(PickList::Mode::Menu);
}

bool TForm1::ListBox1KeyPress(QChar key)
{
    return m_pickList->ListBox1KeyPress(key);
}

void TForm1::ListBox1DblClick()
{
    m_pickList->ListBox1DblClick();
}

void TForm1::ListBox1Exit()
{
    m_pickList->ListBox1Exit();
}

bool TForm1::setElementDialogField(int fieldCode, const QString &text)
{
    return Form2 && Form2->setField(fieldCode, text);
}
