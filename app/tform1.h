#pragma once
// The main window: menus, the document set (tabs, editors, file paths), the
// status bar and the commands that work on documents.
//
// Handlers keep the names the program's documentation gives them. Each
// subsystem defines its own handlers in its own folder (html/, aids/,
// settings/, tools/); this header is the one declaration of the window.

#include <QList>
#include <QMainWindow>
#include <QString>
#include <QStringList>

class ColorSwatch;
class ColorWindow;
class Editor;
class ElementDatabase;
class FileDialog;
class MenuShortcuts;
class QAction;
class QHBoxLayout;
class QLabel;
class QListWidget;
class QMenu;
class QTimer;
class DirectoryListBox;
class DocumentSafety;
class EditingTools;
class DriveComboBox;
class FileListBox;
class FilterComboBox;
class SettingsIni;
class SplitterBar;
class TabStrip;
class TForm2;
class TForm3;
class TForm4;
class TForm5;

class TForm1 : public QMainWindow
{
    Q_OBJECT
public:
    // programDir is the folder beside the program: the element database,
    // the templates and the settings file live there. Building the window runs
    // FormCreate and then creates the other windows of the program.
    explicit TForm1(const QString &programDir, QWidget *parent = nullptr);
    ~TForm1() override;

    const QString &programDir() const { return m_programDir; }

    // ---- Document set -------------------------------------------------
    TabStrip *TabControl1 = nullptr;
    QList<Editor *> Editors;
    QStringList FilePaths;
    int NewCounter = 0;
    bool Closing = false;
    bool CloseCancelled = false;

    int tabIndex() const;
    void setTabIndex(int i);
    int documentCount() const { return int(Editors.size()); }
    // The current document's editor, or nullptr when none is open.
    Editor *currentEditor() const;

    // Opens path (empty: a new blank document) in a new tab at the end and makes
    // it current. When the file cannot be read the error is reported, the new
    // tab is removed again and false is returned. With load false the document
    // starts empty, tied to path: a file that is made at the first save.
    bool otevri(const QString &path, bool load = true);
    // Steps of otevri before loading: a new tab with its editor at the end,
    // made current (an empty path: a new blank document).
    Editor *addDocument(const QString &path);
    bool zavrit();
    int FindTab(const QString &path) const;
    void InsertText(const QString &text, int back);
    void TabControl1Change();
    bool ulozit(const QString &path);

    // ---- Status bar ---------------------------------------------------
    QLabel *statusPanel(int i) const { return m_statusPanels[i]; }
    void setStatus(int panel, const QString &text);

    // ---- Menu ---------------------------------------------------------
    QMenu *Soubor1, *Nov1, *Otevtposledn1, *pravy1, *Vloit2, *Zobrazit1, *Nstroje1, *Npovda1;
    QAction *Przdn1, *Otevt1, *Uloit1, *Uloitjako1, *Zavt1, *Uloitve1, *Zavtve1, *Konec1;
    QAction *Zpt1, *Koprovat1, *Vyjmout1, *Vloit1, *Vybratve1;
    QAction *Datumaas1, *Barvu1, *Enterbr1, *Pevnoumezeru1, *HTMLtag1;
    QAction *Dal1, *Pedchoz1, *Panelprojektu1;
    QAction *InternetExplorer1, *Uloitjakoablonu1, *Monosti1;
    QAction *Oprogramu1;
    MenuShortcuts *shortcuts = nullptr;

    // Enable rules of the top-level menus.
    void Soubor1Click();
    void pravy1Click();
    void Vloit2Click();
    void Zobrazit1Click();
    void Nstroje1Click();

    // Editing, next and previous, end.
    void Zpt1Click();
    void Koprovat1Click();
    void Vyjmout1Click();
    void Vloit1Click();
    void Vybratve1Click();
    void Dal1Click();
    void Pedchoz1Click();
    void Konec1Click();

    // File commands.
    FileDialog *OpenDialog1 = nullptr;
    FileDialog *SaveDialog1 = nullptr;
    void Przdn1Click();
    void Otevt1Click();
    void Uloit1Click();
    void Uloitjako1Click();
    void Zavt1Click();
    void Uloitve1Click();
    void Zavtve1Click();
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

    // Layout: [left panel][tab strip][pick list] above the status bar.
    QHBoxLayout *centralLayout = nullptr;

    // Recovery journals and files changed by other programs (recovery/).
    DocumentSafety *safety = nullptr;
    // Find and replace, go to line, the tag re-edit and the view options (editing/).
    EditingTools *editing = nullptr;

    // ---- Other windows ------------------------------------------------
    TForm2 *Form2 = nullptr;
    TForm3 *Form3 = nullptr;
    TForm4 *Form4 = nullptr;
    TForm5 *Form5 = nullptr;

    // ---- HTML element assistance (html/) ------------------------------
    void setupHtml();
    void createForm2();
    void openElementDatabase();
    void klavesaPickList(QChar key);
    QTimer *Timer1 = nullptr;
    // The element database, read afresh at every use.
    ElementDatabase *SyntaxIni = nullptr;
    // The tag pick list at the right edge and its mode: 0 opened by a typed
    // "<" (the rest of the tag is completed), 1 opened from the menu (the
    // whole tag is inserted around the selection).
    QListWidget *ListBox1 = nullptr;
    int ListBox1Tag = 0;
    void Timer1Timer();
    void HTMLtag1Click();
    // Handles Enter, Esc and Space; false leaves the key to the list.
    bool ListBox1KeyPress(QChar key);
    void ListBox1DblClick();
    void ListBox1Exit();
    // Fills and shows the pick list in a mode, with the focus and the first name selected.
    void showPickList(int mode);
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
    void openColorPickerForField(int fieldCode);
    // The colour picker: true sends the picked colour to the current editor,
    // false to the element dialog's field whose code is ColorTarget.
    bool ColorToEditor = false;
    int ColorTarget = 0;
    ColorWindow *ColorPicker = nullptr;
    QLabel *ColorPreview = nullptr;
    void Barvu1Click();
    void barva_move(ColorSwatch *Sender);
    void barva();
    void color_exit();
    // Quick inserts: each replaces the current selection.
    void Enterbr1Click();
    void Pevnoumezeru1Click();
    void Datumaas1Click();
    void replaceSelectionInCurrent(const QString &text);
    void klavesaIndent(QChar key);
    void zmenaIndent();
    // The run-time copy of the smart Enter option, and an Enter whose
    // indentation copy waits for the next change of the text.
    bool SmartEnter = false;
    bool IndentPending = false;

    // ---- Settings and navigation (settings/) --------------------------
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

    // The settings file; exists from LoadSettings to the end of FormClose.
    SettingsIni *settingsIni = nullptr;
    void Monosti1Click();

    // Recent files: full paths, the most recent first, and one menu item each.
    QStringList HistoryList;
    QList<QAction *> HistoryItems;
    void Otevtposledn1Click();
    void history_open(QAction *sender);

    // The left file panel.
    QWidget *Panel1 = nullptr, *Panel2 = nullptr, *Panel3 = nullptr;
    SplitterBar *Splitter1 = nullptr, *Splitter2 = nullptr;
    DriveComboBox *DriveComboBox1 = nullptr;
    DirectoryListBox *DirectoryListBox1 = nullptr;
    FileListBox *FileListBox1 = nullptr;
    FilterComboBox *FilterComboBox1 = nullptr;
    void Panelprojektu1Click();
    void Splitter1CanResize(int newSize, bool &accept);
    void Panel1Resize();
    void Panel2Resize();
    void Panel3Resize();
    void FileListBox1DblClick();
    void rebuildHistoryItems();
    void buildLeftPanel();
    // Says once per run that the settings cannot be saved, when ok is false.
    void checkSettingsWrite(bool ok);
    bool settingsFailureShown = false;

    // ---- Templates and tools (tools/) ---------------------------------
    void setupTools();
    void createForm3();
    void buildTemplateMenu();
    void Oprogramu1Click();
    // Click of a template item of "Soubor" > "Nový": a new unsaved document
    // from the item's file, the caret where its marker stood.
    void sablona(QAction *item);
    void Uloitjakoablonu1Click();
    void InternetExplorer1Click();
    // The templates beside the program, and those of the user's own data
    // folder (used where the program's folder cannot be written).
    QString templatesDir() const;
    QString userTemplatesDir() const;

protected:
    void closeEvent(QCloseEvent *event) override;
    bool event(QEvent *event) override;

private:
    void buildMenu();
    void buildStatusBar();
    void connectEditor(Editor *editor);
    void removeDocument(int k);
    void showCaretPosition();

    QString m_programDir;
    QLabel *m_statusPanels[3] = {};
};
