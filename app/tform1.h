#pragma once
// The main window: menus, the status bar and the commands that work on
// documents, over the parts it owns.
//
// Handlers keep the names the program's documentation gives them. The state
// and logic of a subsystem live in a part of its folder that the window owns
// (the document set, the settings, the pick list, smart Enter, the colour
// picker, the templates menu, the left panel, the recent files, the editing
// tools, the recovery of documents); the window's handlers delegate to them
// and are defined in this folder only. The parts reach the window through
// narrow interfaces (the *Host classes) or signals.

#include "aids/smartindent.h"
#include "app/documentset.h"
#include "app/mainmenu.h"
#include "editing/editingtools.h"
#include "filesearch/filesearchtool.h"
#include "html/picklist.h"
#include "html/tform2.h"
#include "platform/resultspanel.h"
#include "recovery/documentsafety.h"

#include <QMainWindow>
#include <QPointer>
#include <QString>
#include <QStringList>

class ColorChoice;
class Editor;
class ElementDatabase;
class EditingMoves;
class FilePanel;
class QSplitter;

class FileDialog;
class PageChecks;
class ProgramSettings;
class QHBoxLayout;
class QLabel;
class RecentFiles;
class StartHint;
class TabStrip;
class TemplateMenu;
class TForm3;
class TForm4;
class TForm5;

class TForm1 : public QMainWindow,
               public PickListHost,
               public ElementDialogHost,
               public DocumentSafetyHost,
               public DocumentSetHost,
               public EditingToolsHost,
               public FileSearchHost
{
    Q_OBJECT
public:
    // programDir is the folder beside the program: the element database,
    // the templates and the settings file live there. Building the window runs
    // FormCreate and then creates the other windows of the program.
    explicit TForm1(const QString &programDir, QWidget *parent = nullptr);
    ~TForm1() override;

    const QString &programDir() const { return m_programDir; }

    // ---- Document set (its steps in DocumentSet) -----------------------
    DocumentSet *documents() const { return m_documents; }
    TabStrip *TabControl1() const { return m_tabs; }
    StartHint *startHint() const { return m_startHint; }
    int tabIndex() const override;
    void setTabIndex(int i) override;
    int documentCount() const override;
    Editor *documentEditor(int i) const override;
    QString documentPath(int i) const override;
    // The current document's editor, or nullptr when none is open.
    Editor *currentEditor() const override;
    QString currentPath() const override;

    // Opens path (empty: a new blank document) in a new tab at the end and makes
    // it current. When the file cannot be read the error is reported, the new
    // tab is removed again and false is returned. With load false the document
    // starts empty, tied to path: a file that is made at the first save.
    bool otevri(const QString &path, bool load = true);
    // Steps of otevri before loading: a new tab with its editor at the end,
    // made current (an empty path: a new blank document).
    Editor *addDocument(const QString &path) override;
    bool zavrit();
    int FindTab(const QString &path) const override;
    void InsertText(const QString &text, int back) override;
    void TabControl1Change() override;
    bool ulozit(const QString &path);

    // ---- Status bar ---------------------------------------------------
    enum class StatusPanel {
        Caret,    // column and line of the caret
        Modified, // "Změna" while the document differs from its file
        Path,     // the document's file, whole in the tooltip
        Format,   // the file's encoding and line breaks
    };
    // Shows the current document's encoding and breaks.
    void showFileFormat();
    QLabel *statusPanel(StatusPanel panel) const { return m_statusPanels[int(panel)]; }
    void setStatus(StatusPanel panel, const QString &text);

    // ---- Results below the documents ----------------------------------
    // Shows panel below the documents in place of the one shown before, which
    // is handed back unparented to its owner. A panel still shown when the
    // window goes is deleted with it: owners hold panels by QPointer. Esc in
    // the panel gives the focus back to the document; its close button hides it.
    void showResultsPanel(ResultsPanel *panel) override;
    void hideResultsPanel();
    ResultsPanel *resultsPanel() const { return m_resultsPanel; }

    // ---- Menu ---------------------------------------------------------
    const MainMenu &menu() const { return m_menu; }

    // Enable rules of the top-level menus.
    void Soubor1Click();
    void pravy1Click();
    void Vloit2Click();
    void Zobrazit1Click();
    void Nstroje1Click();

    // Editing, next and previous, end.
    void Zpt1Click();
    // "Znovu": the step undo took back comes again.
    void redo();
    void Koprovat1Click();
    void Vyjmout1Click();
    void Vloit1Click();
    void Vybratve1Click();
    void Dal1Click();
    void Pedchoz1Click();
    void Konec1Click();

    // File commands.
    // Made at their first use: building a file dialog costs more than the
    // rest of the start of a small page.
    FileDialog *OpenDialog1();
    FileDialog *SaveDialog1();
    void Przdn1Click();
    void Otevt1Click();
    void Uloit1Click();
    void Uloitjako1Click();
    void Zavt1Click();
    void Uloitve1Click();
    // Prints the current document through the print dialog (a PDF file too).
    void Tisk1Click();
    void Zavtve1Click();
    // "Kódování a konce řádků…" (also a click on the format panel): reads the
    // current document's file again in another encoding, or sets what its
    // next save writes.
    void chooseFileFormat();
    void FormCloseQuery(bool &canClose);
    // Opens an existing file as "Otevřít" does after its dialog: a missing file
    // is reported (and the file panel re-read), an open one is made current.
    // Also the flow of a recent file and of the file panel's double click.
    // Takes its own copy: opening changes the recent-files list a caller may
    // have taken the path from.
    void openFile(QString path);
    // Files named from outside the program (its command line, a drop), each
    // opened as "Otevřít" opens it (one already open is made current, with the
    // message), the last one current; but a path that does not exist opens an
    // empty document tied to it, and a folder gets the error of any file that
    // cannot be read.
    void openFromOutside(const QStringList &paths);
    // Files another start of the program handed over: opened as above once no
    // modal window is waiting for an answer; the window comes to the front.
    void openHandedOver(const QStringList &paths);

    // Editor events (they work on the current document).
    void klavesa(QChar key);
    void zmena();
    void pohyb();
    void klik();

    void FormCreate();
    void FormActivate();
    // At start: a file whose in-place save an earlier run left unfinished is
    // reported, with the offer to put its backup back.
    void offerInterruptedSaves();

    // Recovery journals and files changed by other programs (recovery/).
    DocumentSafety *documentSafety() const { return m_safety; }
    // Find and replace, go to line, the tag re-edit and the view options (editing/).
    EditingTools *editingTools() const { return m_editing; }
    // The HTML check, the links and the spelling of pages (pagechecks.cpp).
    PageChecks *pageChecks() const { return m_checks; }
    EditingMoves *editingMoves() const { return m_moves; }

    // Searching the files of a folder (filesearch/, the commands in searchcommands.cpp).
    FileSearchTool *fileSearch() const { return m_fileSearch; }
    void setupFileSearch();
    QString selectedSearchText() const override;
    QString defaultSearchFolder() const override;
    QHash<QString, textengine::TextSnapshot> openDocumentTexts() const override;
    bool openAtMatch(const QString &path, int line, int column, int length) override;

    // ---- Other windows ------------------------------------------------
    TForm2 *Form2() const { return m_form2; }
    // The About box, the date format and the settings dialog, made at their
    // first use.
    TForm3 *Form3();
    TForm4 *Form4();
    TForm5 *Form5();

    // ---- HTML element assistance (html/) ------------------------------
    void createForm2();
    void openElementDatabase();
    // The element database, read afresh at every use.
    ElementDatabase *SyntaxIni() const { return m_syntaxIni; }
    // The tag pick list at the right edge.
    PickList *pickList() const { return m_pickList; }
    void HTMLtag1Click();
    // Writes text into the element dialog's field named by a field code
    // (div 10000: 0 edit box, 1 combo box; mod 10000: 1-based index) and gives
    // that field the focus; false when the code names no field.
    bool setElementDialogField(int fieldCode, const QString &text);

    // ---- Editing aids (aids/) -----------------------------------------
    void setupAids();
    void createForm4();
    void buildColorPicker();
    // The element dialog's colour wizard: shows the colour picker so that the
    // picked colour goes into the dialog's field named by fieldCode.
    void openColorPickerForField(int fieldCode) override;
    // Made at its first use.
    ColorChoice *colorChoice();
    void Barvu1Click();
    // Quick inserts: each replaces the current selection.
    void Enterbr1Click();
    void Pevnoumezeru1Click();
    void Datumaas1Click();
    void replaceSelectionInCurrent(const QString &text);
    // Smart Enter and Backspace.
    SmartIndent &smartIndent() { return m_smartIndent; }

    // ---- Settings and navigation (settings/, the commands in settingscommands.cpp)
    void setupSettings();
    void createForm5();
    void LoadSettings();
    void restoreLeftPanel();
    void reopenDocuments();
    void readSmartEnter();
    void HistoryAdd(const QString &path);
    void appendToReopenList(const QString &path);
    void resetReopenList();
    void refreshFileList();
    void applyFileMask();
    void FormClose();
    void Monosti1Click();
    // The settings file with the program's settings in it.
    ProgramSettings *programSettings() const { return m_settings; }
    const SettingsIni *settings() const override;

    // Recent files: full paths, the most recent first, and one menu item each.
    const RecentFiles *recentFiles() const { return m_recentFiles; }
    void Otevtposledn1Click();

    // The left file panel.
    FilePanel *leftPanel() const { return m_leftPanel; }
    void Panelprojektu1Click();
    void FileListBox1DblClick();

    // ---- Templates and tools (tools/, the commands in toolcommands.cpp) ---
    void setupTools();
    void createForm3();
    void buildTemplateMenu();
    void Oprogramu1Click();
    // Click of a template item of "Soubor" > "Nový": a new unsaved document
    // from the item's file, the caret where its marker stood.
    void sablona(QAction *item);
    void Uloitjakoablonu1Click();
    void InternetExplorer1Click();
    // The templates beside the program.
    QString templatesDir() const;

protected:
    void closeEvent(QCloseEvent *event) override;
    bool event(QEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void connectMenu();
    void buildStatusBar();
    void showCaretPosition();
    // Hands file to the program that shows pages; says so when none starts.
    void showInBrowser(const QString &file);

    // DocumentSetHost
    void documentAdded(Editor *editor, const QString &path) override;
    void documentRemoved(Editor *editor) override;
    void fileOpened(const QString &path) override;
    void fileSaved(Editor *editor, const QString &path) override;
    void reopenAtNextStart(const QString &path) override;
    void documentModified() override;
    bool askSavePath(const QString &caption, QString &path) override;

    // EditingToolsHost
    void caretMoved() override { pohyb(); }
    QStringList elementNames() const override;
    TForm2 *elementDialog() const override { return m_form2; }

    QString m_programDir;
    MainMenu m_menu;
    // Layout: [left panel][tab strip over a results panel][pick list] above
    // the status bar.
    QHBoxLayout *m_centralLayout = nullptr;
    QSplitter *m_documentsAndResults = nullptr;
    TabStrip *m_tabs = nullptr;
    QPointer<ResultsPanel> m_resultsPanel;
    QLabel *m_statusPanels[4] = {};
    // The caret panel's own width; it widens only for texts that need it.
    int m_caretPanelWidth = 0;
    FileDialog *m_openDialog = nullptr;
    FileDialog *m_saveDialog = nullptr;

    ProgramSettings *m_settings = nullptr;
    DocumentSafety *m_safety = nullptr;
    DocumentSet *m_documents = nullptr;
    bool m_closeAskedWhileWaiting = false;
    EditingTools *m_editing = nullptr;
    PageChecks *m_checks = nullptr;
    EditingMoves *m_moves = nullptr;
    FileSearchTool *m_fileSearch = nullptr;
    ElementDatabase *m_syntaxIni = nullptr;
    PickList *m_pickList = nullptr;
    SmartIndent m_smartIndent;
    ColorChoice *m_colorChoice = nullptr;
    TemplateMenu *m_templateMenu = nullptr;
    FilePanel *m_leftPanel = nullptr;
    RecentFiles *m_recentFiles = nullptr;
    StartHint *m_startHint = nullptr;

    TForm2 *m_form2 = nullptr;
    TForm3 *m_form3 = nullptr;
    TForm4 *m_form4 = nullptr;
    TForm5 *m_form5 = nullptr;
};
