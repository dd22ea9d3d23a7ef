#pragma once
// The program's own texts in its message boxes, its status bar and the reasons
// it gives, each named once. Parts that vary (paths, the system's reason) are
// the functions' arguments; lines are broken with CR LF as in every message of
// the program, except on the command line, where they are LF.

#include <QLocale>
#include <QString>
#include <QStringList>

namespace texts {

inline const QString LineBreak = QStringLiteral("\r\n");

// ---- Message boxes --------------------------------------------------------
inline const QString ErrorCaption = QStringLiteral("Chyba");
inline const QString InformationCaption = QStringLiteral("Informace");
inline const QString ConfirmationCaption = QStringLiteral("Potvrzení");

// ---- Status bar -----------------------------------------------------------
inline const QString Modified = QStringLiteral("Změna");
inline const QString Unsaved = QStringLiteral("(neuloženo)");

// ---- Documents and their files --------------------------------------------
inline const QString FileMissing = QStringLiteral("Soubor neexistuje, je možné že byl smazán");
inline const QString AlreadyOpen = QStringLiteral("Soubor je již otevřen");
// A file name given to the program whose bytes are not valid UTF-8, shown
// with such bytes as \xNN.
inline QString nameNotUtf8(const QString &shownName)
{
    return QStringLiteral("Soubor „%1“ nelze otevřít: jeho název obsahuje bajty, které nejsou "
                          "platné v kódování UTF-8, a program by pod ním otevřel nebo vytvořil "
                          "jiný soubor. Přejmenujte ho.")
        .arg(shownName);
}
inline const QString SaveFailed = QStringLiteral("Nepodařilo se uložit");
inline const QString UnsavedChangesSave = QStringLiteral("Nejsou uloženy změny\r\nUložit?");
inline const QString ReadOnlyFile = QStringLiteral("Soubor je určen jen pro čtení.");
inline const QString FolderCannotOpen = QStringLiteral("Složku nelze otevřít.");

// Opening a file of size bytes ran out of memory.
inline QString noMemoryToOpen(qint64 size)
{
    return QStringLiteral("Na otevření souboru (%1 bajtů) nezbývá dost paměti; ostatní "
                          "dokumenty zůstaly, jak byly.")
        .arg(QLocale(QLocale::Czech).toString(size));
}

// A file or folder and what went wrong with it, on the next line.
inline QString about(const QString &path, const QString &problem)
{
    return path + LineBreak + problem;
}
inline QString saveFailed(const QString &problem)
{
    return SaveFailed + LineBreak + problem;
}
// The close of a modified document asks this, by its tab's caption.
inline QString documentModifiedSave(const QString &caption)
{
    return QStringLiteral("Dokument ") + caption + QStringLiteral(" byl změněn, uložit?");
}
inline QString openInThisProgram(const QString &path)
{
    return path + QStringLiteral("\r\nsoubor je již otevřen v tomto programu");
}
inline QString filesMissing(const QStringList &paths)
{
    return FileMissing + QStringLiteral(":\r\n") + paths.join(LineBreak);
}
inline QString interruptedSave(const QString &target, const QString &backup)
{
    return QStringLiteral("Ukládání souboru\r\n%1\r\nnebylo dokončeno, protože program byl "
                          "nečekaně ukončen, a soubor může být neúplný. Jeho původní obsah "
                          "je v záložní kopii\r\n%2\r\n\r\nVrátit původní obsah do "
                          "souboru? (Ne: soubor i záložní kopie zůstanou, jak jsou.)")
        .arg(target, backup);
}
// A save that failed after it had begun to overwrite the file in place.
inline QString originalInBackup(const QString &backup)
{
    return QStringLiteral("Původní obsah souboru zůstal v záložní kopii %1").arg(backup);
}
// Overwriting in place needs a record in the state folder (empty: there is none).
inline QString inPlaceNeedsStateFolder(const QString &stateFolder)
{
    return QStringLiteral("Soubor se musí přepsat na místě, a k tomu program potřebuje "
                          "zapsat záznam do své složky stavu (%1), což nejde; soubor "
                          "zůstal, jak byl.")
        .arg(stateFolder.isEmpty() ? QStringLiteral("není k dispozici") : stateFolder);
}
inline QString interruptedSaveNotRestored(const QString &target, const QString &backup,
                                          const QString &problem)
{
    return QStringLiteral("Původní obsah se do souboru\r\n%1\r\nnepodařilo vrátit, záložní "
                          "kopie %2 zůstala.\r\n%3")
        .arg(target, backup, problem);
}

// ---- Reading and writing documents ----------------------------------------
inline const QString Utf32Refused =
    QStringLiteral("Soubor je podle značky na svém začátku v kódování UTF-32. Program "
                   "upravuje texty v UTF-8, UTF-16 a Windows-1250; aby soubor "
                   "nepoškodil, neotevře ho.");
// A file with a UTF-16 byte order mark (encoding, by name) whose units are not
// valid: a lone half of a surrogate pair on invalidLine, or (0) an odd count of
// bytes.
inline QString brokenUtf16(const QString &encoding, qsizetype invalidLine)
{
    const QString what =
        invalidLine > 0 ? QStringLiteral("na řádku %1 stojí osamocená polovina náhradní dvojice")
                              .arg(invalidLine)
                        : QStringLiteral("má lichý počet bajtů");
    return QStringLiteral("Soubor začíná značkou kódování %1, ale není platný text v tomto "
                          "kódování (%2). Aby ho program nepoškodil, neotevře ho.")
        .arg(encoding, what);
}
// A save refused for a lone half of a surrogate pair, its code (U+D800) given.
inline QString loneSurrogateUnsavable(const QString &code, qsizetype line)
{
    return QStringLiteral("Znak %1 na řádku %2 není platný znak Unicode (osamocená polovina "
                          "náhradní dvojice), nelze ho uložit.")
        .arg(code, QString::number(line));
}
// A save refused for a character that encoding, by name, cannot hold.
inline QString characterUnsavable(const QString &character, const QString &code, qsizetype line,
                                  const QString &encoding)
{
    return QStringLiteral("Znak „%1“ (%2) na řádku %3 nelze uložit v kódování %4.")
        .arg(character, code, QString::number(line), encoding);
}
// A file that was not all UTF-8, read in encoding instead.
inline QString notUtf8Notice(qsizetype line, const QString &encoding)
{
    return QStringLiteral("Soubor není celý v UTF-8: první neplatný bajt je na řádku %1. "
                          "Načten v kódování %2.")
        .arg(QString::number(line), encoding);
}
// A file the user chose to read as UTF-8 that is not.
inline QString notUtf8Refused(qsizetype line)
{
    return QStringLiteral("Soubor není platný text v kódování UTF-8 (první neplatný bajt je na "
                          "řádku %1); v tomto kódování ho nelze otevřít beze změny.")
        .arg(line);
}
// A file of size bytes refused for being bigger than maxSize bytes.
inline QString fileSizeTooBig(qint64 size, qint64 maxSize)
{
    const QLocale czech(QLocale::Czech);
    const double gib = double(size) / double(qint64(1) << 30);
    return QStringLiteral("Soubor je příliš velký: %1 GiB (%2 bajtů). Program otevře soubor "
                          "nejvýš o %3 bajtech (1 GiB bez jednoho bajtu); větší by neudržel "
                          "v paměti.")
        .arg(czech.toString(gib, 'f', 2), czech.toString(size), czech.toString(maxSize));
}
// What a path that is not an ordinary file (nor a folder) is instead.
enum class SpecialFile { NamedPipe, CharacterDevice, BlockDevice, Socket, Other };
inline QString specialFileName(SpecialFile kind)
{
    switch (kind) {
    case SpecialFile::NamedPipe:
        return QStringLiteral("pojmenovaná roura");
    case SpecialFile::CharacterDevice:
        return QStringLiteral("znakové zařízení");
    case SpecialFile::BlockDevice:
        return QStringLiteral("blokové zařízení");
    case SpecialFile::Socket:
        return QStringLiteral("soket");
    case SpecialFile::Other:
        break;
    }
    return QStringLiteral("zvláštní soubor");
}
inline QString notOrdinaryFile(SpecialFile kind)
{
    return QStringLiteral("Není to obyčejný soubor, ale %1.").arg(specialFileName(kind));
}
inline const QString FileKeptChanging =
    QStringLiteral("Soubor se během čtení opakovaně měnil (nejspíš do něj právě zapisuje "
                   "jiný program), takže ho nelze načíst celý v jedné podobě. Otevřete "
                   "ho znovu, až zápis skončí.");

// ---- Reasons of failed file operations ------------------------------------
// The program's own words for the system errors a file command meets.
inline const QString DiskFull = QStringLiteral("Na disku není dost místa.");
inline const QString DiskQuotaExceeded = QStringLiteral("Byla překročena disková kvóta.");
inline const QString ReadOnlyFileSystem =
    QStringLiteral("Systém souborů je připojen jen pro čtení.");
inline const QString AccessDenied = QStringLiteral("Přístup odepřen.");
inline const QString IsFolder = QStringLiteral("Je to složka, ne soubor.");
inline const QString PathPartNotFolder = QStringLiteral("Část cesty není složka.");
inline const QString FileTooBig = QStringLiteral("Soubor je příliš velký.");
inline const QString InputOutputError =
    QStringLiteral("Chyba vstupu a výstupu: zařízení nebo disk selhal.");
inline const QString NoSuchFileOrFolder = QStringLiteral("Soubor nebo složka neexistuje.");
inline const QString SymlinkLoop =
    QStringLiteral("Příliš mnoho symbolických odkazů za sebou (odkazy tvoří smyčku).");
inline const QString NameTooLong = QStringLiteral("Název souboru nebo cesta je příliš dlouhá.");
inline const QString TooManyOpenFiles =
    QStringLiteral("Je otevřeno příliš mnoho souborů; zavřete některé a zkuste to znovu.");
inline const QString OutOfMemory = QStringLiteral("Nezbývá dost paměti.");
// Any other error: the system's own text after a Czech lead-in.
inline QString systemErrorReason(const QString &systemText)
{
    return QStringLiteral("Chyba systému: ") + systemText;
}

// ---- The program's state folder -------------------------------------------
// Problems with a folder, shown by about(folder, problem).
inline const QString FolderCannotCreate = QStringLiteral("Složku nelze vytvořit.");
inline const QString FolderNotPrivate =
    QStringLiteral("Složka není soukromá složka uživatele, program do ní nic nezapíše.");
inline const QString StateFolderUnavailable =
    QStringLiteral("Složka stavu programu není k dispozici.");

// ---- Handing files to the program already running -------------------------
// Why the files could not be handed over; printed on standard error after the
// program's name.
inline QString runtimeFolderNotPrivate(const QString &folder)
{
    return folder + QStringLiteral(" (XDG_RUNTIME_DIR) není soukromá složka tohoto uživatele");
}
inline QString socketPathTooLong(const QString &socket)
{
    return QStringLiteral("cesta k soketu ") + socket + QStringLiteral(" je příliš dlouhá");
}
inline QString lockNotPrivate(const QString &lock)
{
    return QStringLiteral("zámek ") + lock +
           QStringLiteral(" nepatří tomuto uživateli nebo je přístupný i jiným");
}
inline QString socketNotPrivate(const QString &socket)
{
    return QStringLiteral("soket ") + socket +
           QStringLiteral(" nepatří tomuto uživateli nebo je přístupný i jiným");
}
inline QString socketOfOtherUser(const QString &socket)
{
    return QStringLiteral("na soketu ") + socket +
           QStringLiteral(" naslouchá proces jiného uživatele");
}
inline const QString RunningTakesNoFiles =
    QStringLiteral("program Kalto, který už běží, nepřijímá soubory");
inline const QString RunningRefused = QStringLiteral("program Kalto, který už běží, žádost odmítl");
inline const QString RunningNotAnswering =
    QStringLiteral("program Kalto, který už běží, neodpovídá; soubory otevře, až se uvolní");

// ---- Command line (standard error, LF breaks) -----------------------------
inline QString unknownOption(const QString &option)
{
    return QStringLiteral("neznámý přepínač „") + option + QStringLiteral("“");
}
inline const QString SeeHelp = QStringLiteral("Nápovědu vypíše příkaz „kalto --help“.");

// ---- Settings ---------------------------------------------------------------
// Why the settings file is left alone: it could not be read, for reason.
inline QString settingsUnreadable(const QString &reason)
{
    return QStringLiteral("Soubor nelze přečíst (%1); program ho proto nepřepíše.").arg(reason);
}
// Most lines of the settings file are none of the lines the file may hold;
// line number line, text, is the first of them.
inline QString settingsForeignLine(qsizetype line, const QString &text)
{
    return QStringLiteral("Soubor není souborem nastavení: většina jeho řádků není oddílem, "
                          "klíčem, komentářem ani prázdným řádkem (řádek %1: „%2“); program ho "
                          "proto nepřepíše.")
        .arg(line)
        .arg(text);
}
inline const QString SettingsNotOwnFile =
    QStringLiteral("Soubor není obyčejným souborem, který patří vám; program ho proto nepřepíše.");
inline QString settingsValueWithBreak(const QString &section, const QString &key)
{
    return QStringLiteral("Hodnotu s koncem řádku nelze zapsat do souboru nastavení (oddíl %1, "
                          "klíč %2).")
        .arg(section, key);
}
inline QString settingsNotSaved(const QString &path, const QString &problem)
{
    return QStringLiteral("Nastavení nelze uložit do souboru ") + path + LineBreak + problem +
           QStringLiteral("\r\nProgram pracuje dál, ale nastavení se do příštího spuštění "
                          "nezachová.");
}

// ---- Templates and the preview ---------------------------------------------
inline const QString TemplateCaretQuestion =
    QStringLiteral("Kurzor se musí nacházet na pozici, kde se\r\nmá objevit po vytvoření souboru "
                   "ze šablony.\r\n\r                Pokračovat?");
inline const QString TemplateNeedsRestart =
    QStringLiteral("Aby se šablona objevila v nabídce Soubor/Nový...,\r\nmusíte program ukončit "
                   "a spustit znovu.");
inline const QString TemplatesFolderReadOnly = QStringLiteral("Do složky šablon nelze zapisovat.");
inline const QString TemplatesFolderUnusable =
    QStringLiteral("Složku šablon nelze vytvořit ani do ní zapisovat.");
// No program could be started to show the page in file; the user can open it by hand.
inline QString noProgramForPage(const QString &file)
{
    return QStringLiteral("Nepodařilo se spustit žádný program, který by stránku zobrazil.\n"
                          "Otevřete ji v prohlížeči ručně, je uložena v souboru:\n") +
           file;
}
inline const QString PreviewFolderNotPrivate =
    QStringLiteral("Složka pro náhled není vaše soukromá složka, náhled do ní nebude zapsán.");
inline const QString PreviewNotYourFile =
    QStringLiteral("Náhled není obyčejný soubor, který patří vám.");

// ---- Recovery ---------------------------------------------------------------
inline QString journalNotWritten(const QString &path, const QString &problem)
{
    return QStringLiteral("Záložní kopii neuloženého dokumentu nelze zapsat:\r\n") + path +
           LineBreak + problem +
           QStringLiteral("\r\nPři pádu programu by se změny dokumentu neobnovily.");
}
inline QString journalsNotPossible(const QString &problem)
{
    return QStringLiteral("Neuložené dokumenty nelze průběžně zálohovat:\r\n") + problem +
           QStringLiteral("\r\nPři pádu programu by se jejich změny neobnovily.");
}
// The document's file has become a symbolic link since it was read or saved.
inline QString nowALink(const QString &path, const QString &target)
{
    return QStringLiteral("Soubor %1 je teď symbolický odkaz na soubor %2 (vytvořil ho jiný "
                          "program nebo uživatel). Uložit dokument do %2?")
        .arg(path, target);
}
// Root saving through a link of one user into a file of another.
inline QString linkOfAnotherUser(const QString &path, const QString &target,
                                 const QString &linkOwner, const QString &targetOwner)
{
    return QStringLiteral("Soubor %1 je symbolický odkaz uživatele %3 na soubor %2 uživatele %4. "
                          "Správce systému přes odkaz jiného uživatele do cizího souboru "
                          "nezapisuje; uložte dokument jinam (Uložit jako).")
        .arg(path, target, linkOwner, targetOwner);
}
inline QString changedByAnotherProgram(const QString &path)
{
    return QStringLiteral("Soubor ") + path +
           QStringLiteral(" byl mezitím změněn jiným programem. Přepsat?");
}
inline QString journalsDamaged(const QStringList &files)
{
    return QStringLiteral("Tyto soubory obnovy jsou poškozené nebo nepocházejí z tohoto "
                          "programu, nic z nich nebylo načteno:\r\n") +
           files.join(LineBreak);
}
inline QString journalsTooNew(const QStringList &files)
{
    return QStringLiteral("Tyto soubory obnovy zapsala novější verze programu, tato verze je "
                          "přečíst neumí:\r\n") +
           files.join(LineBreak);
}
inline const QString DiscardRecovered =
    QStringLiteral("Vybrané dokumenty zahodit? Jejich neuložené změny budou ztraceny.");

// ---- Printing --------------------------------------------------------------
inline const QString PrintFailed =
    QStringLiteral("Dokument se nepodařilo vytisknout: tiskárna nebo soubor nepřijaly tisk.");

// ---- Find and replace (the find bar) --------------------------------------
inline QString searchWrapped(bool forward)
{
    return forward ? QStringLiteral("Hledání pokračovalo od začátku.")
                   : QStringLiteral("Hledání pokračovalo od konce.");
}
inline const QString EnterSearchText = QStringLiteral("Zadejte hledaný text.");
// A search that takes a while, as it goes on.
inline QString searchProgress(int percent)
{
    return QStringLiteral("Hledám… %1 % (Esc hledání zastaví)").arg(percent);
}
inline const QString SearchStopped = QStringLiteral("Hledání bylo zastaveno.");
inline const QString ReplaceStopped =
    QStringLiteral("Nahrazování bylo zastaveno, nic nebylo nahrazeno.");
inline const QString SearchTextChanged =
    QStringLiteral("Dokument se během hledání změnil. Hledejte znovu.");
inline const QString ReplaceTextChanged =
    QStringLiteral("Dokument se během hledání změnil, nic nebylo nahrazeno. Nahraďte znovu.");
// The regular expression engine gave up on a line (too much backtracking).
inline QString regexFailedOnLine(qsizetype line, bool replacing)
{
    return QStringLiteral("Hledání zastaveno na řádku %1: regulární výraz je tam příliš "
                          "složitý.%2")
        .arg(line)
        .arg(replacing ? QStringLiteral(" Nic nebylo nahrazeno.") : QString());
}
inline const QString SearchNotFound = QStringLiteral("Hledaný text nebyl nalezen.");
inline const QString ReplacedNoMoreFound = QStringLiteral("Nahrazeno. Další výskyt nebyl nalezen.");
// After replacing all: how many, in the Czech plural form of the number.
inline QString occurrencesReplaced(qsizetype count)
{
    // Czech says "1 výskyt", "2 až 4 výskyty", otherwise "výskytů" (also 22).
    const QString number = QLocale(QLocale::Czech).toString(qlonglong(count));
    if (count == 1)
        return QStringLiteral("Nahrazen 1 výskyt.");
    if (count >= 2 && count <= 4)
        return QStringLiteral("Nahrazeny %1 výskyty.").arg(number);
    return QStringLiteral("Nahrazeno %1 výskytů.").arg(number);
}
// Beside the search text as it is typed: the current match's number of all
// of them, index 0 while it is not known yet, total -1 while it is counted.
inline QString matchOfCount(qsizetype index, qsizetype total)
{
    const QLocale czech(QLocale::Czech);
    const QString unknown = QStringLiteral("…");
    return QStringLiteral("%1 z %2").arg(index > 0 ? czech.toString(qlonglong(index)) : unknown,
                                         total >= 0 ? czech.toString(qlonglong(total)) : unknown);
}
// The same when no match is current (the selection is none of them).
inline QString matchesInText(qsizetype total)
{
    const QString number = QLocale(QLocale::Czech).toString(qlonglong(total));
    if (total == 1)
        return QStringLiteral("1 výskyt");
    if (total >= 2 && total <= 4)
        return QStringLiteral("%1 výskyty").arg(number);
    return QStringLiteral("%1 výskytů").arg(number);
}
inline const QString NoMatchesInText = QStringLiteral("nenalezeno");
// The regular expression engine's reason in Czech; one it does not know stays
// as the engine gave it.
inline QString regexReason(const QString &engineReason)
{
    static const struct
    {
        const char *english;
        const char *czech;
    } table[] = {
        {"missing closing parenthesis", "chybí uzavírací závorka"},
        {"unmatched closing parenthesis", "uzavírací závorka bez otevírací"},
        {"missing terminating ] for character class", "třídě znaků chybí „]“ na konci"},
        {"\\ at end of pattern", "„\\“ na konci výrazu"},
        {"\\c at end of pattern", "„\\c“ na konci výrazu"},
        {"quantifier does not follow a repeatable item", "opakování nenásleduje po ničem, co lze "
                                                         "opakovat"},
        {"numbers out of order in {} quantifier", "čísla v opakování {} jsou v obráceném pořadí"},
        {"number too big in {} quantifier", "příliš velké číslo v opakování {}"},
        {"range out of order in character class", "rozsah ve třídě znaků je obrácený"},
        {"invalid range in character class", "neplatný rozsah ve třídě znaků"},
        {"lookbehind assertion is not fixed length", "pohled zpět nemá pevnou délku"},
        {"reference to non-existent subpattern", "odkaz na neexistující skupinu"},
        {"unrecognized character after (? or (?-", "neznámý znak po „(?“"},
        {"missing closing parenthesis for condition", "podmínce chybí uzavírací závorka"},
        {"unknown property after \\P or \\p", "neznámá vlastnost po \\p nebo \\P"},
        {"unknown POSIX class name", "neznámý název třídy POSIX"},
        {"subpattern name expected", "chybí název skupiny"},
        {"two named subpatterns have the same name (PCRE2_DUPNAMES not set)",
         "dvě skupiny mají stejný název"},
        {"missing ) after (?# comment", "komentáři „(?#“ chybí „)“"},
        {"PCRE2 does not support \\F, \\L, \\l, \\N{name}, \\U, or \\u",
         "\\F, \\L, \\l, \\N{název}, \\U a \\u nejsou podporovány"},
    };
    for (const auto &row : table) {
        if (engineReason == QLatin1String(row.english))
            return QString::fromUtf8(row.czech);
    }
    return engineReason;
}
// A regular expression that does not compile: reason, at offset characters
// into it (0: at its start).
inline QString badRegex(const QString &reason, qsizetype offset)
{
    const QString where = offset > 0 ? QStringLiteral(" (za %1. znakem)").arg(offset)
                                     : QStringLiteral(" (na začátku)");
    return QStringLiteral("Chybný regulární výraz: ") + reason + where;
}

// ---- Go to line -----------------------------------------------------------
inline const QString EnterLineNumber = QStringLiteral("Zadejte číslo řádku.");
inline QString lineNumberRange(qsizetype lastLine)
{
    return QStringLiteral("Číslo řádku musí být mezi 1 a %1.").arg(lastLine);
}
inline QString notALineNumber(const QString &text, qsizetype lastLine)
{
    return QStringLiteral("„%1“ není číslo řádku. ").arg(text) + lineNumberRange(lastLine);
}

// ---- Files changed by other programs ---------------------------------------
inline const QString FileChangedOutside = QStringLiteral("Soubor byl změněn jiným programem.");
inline const QString FileGoneOutside = QStringLiteral("Soubor byl smazán nebo přesunut.");
inline const QString LooksBinary =
    QStringLiteral("Soubor vypadá jako binární; uložení by ho mohlo změnit.");
inline const QString EditAnyway = QStringLiteral("Přesto upravovat");
inline const QString CloseNotice = QStringLiteral("Zavřít");
inline const QString MixedBreaks = QStringLiteral("smíšené konce řádků");
// What the page's own declaration of encoding (declared, empty when it names
// none) means for a save in another one: it is not rewritten.
inline QString declarationKept(const QString &declared)
{
    return QStringLiteral("Stránka v hlavičce uvádí kódování %1; tato značka se sama nezmění: "
                          "opravte ji v textu, jinak prohlížeč stránku přečte v kódování %1.")
        .arg(declared.toLower());
}
// A save refused for a character the document's encoding cannot hold; the
// page declares declared (empty when it names no encoding, or UTF-8 already).
inline QString offerUtf8(const QString &problem, const QString &declared)
{
    QString text = problem + QStringLiteral("\n\nUložit dokument v kódování UTF-8?");
    if (!declared.isEmpty())
        text += QStringLiteral(" ") + declarationKept(declared);
    return text;
}
// Reopening a modified document in another encoding.
inline QString reopenModified(const QString &caption, const QString &encoding)
{
    return QStringLiteral("Dokument %1 byl změněn. Uložit změny, než se soubor znovu otevře "
                          "v kódování %2?\n\nNe: změny se zahodí.")
        .arg(caption, encoding);
}
inline const QString FileChangedMeanwhile =
    QStringLiteral("Soubor byl mezitím změněn jiným programem.");
inline const QString FileGoneMeanwhile = QStringLiteral("Soubor byl mezitím smazán nebo přesunut.");

// ---- Re-editing the tag under the caret --------------------------------------
inline const QString NoStartTagAtCaret =
    QStringLiteral("Kurzor nestojí v počátečním tagu. Upravit lze tag, v němž stojí kurzor, "
                   "mezi jeho „<“ a „>“.");
inline QString elementUnknown(const QString &name)
{
    return QStringLiteral("Element „%1“ databáze elementů nezná, jeho tag proto nelze upravit "
                          "v dialogu.")
        .arg(name);
}

} // namespace texts
