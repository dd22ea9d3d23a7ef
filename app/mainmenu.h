#pragma once
// The main window's menu bar: its menus and items, named as the program's
// documentation names them, with their captions and shortcuts. What the items
// do and when they are enabled is the main window's.

class MenuShortcuts;
class QAction;
class QMainWindow;
class QMenu;

struct MainMenu
{
    // Top-level menus and submenus.
    QMenu *Soubor1 = nullptr, *Nov1 = nullptr, *Otevtposledn1 = nullptr, *pravy1 = nullptr,
          *Vloit2 = nullptr, *Zobrazit1 = nullptr, *Nstroje1 = nullptr, *Npovda1 = nullptr;
    // "Soubor"
    QAction *Przdn1 = nullptr, *Otevt1 = nullptr, *Uloit1 = nullptr, *Uloitjako1 = nullptr,
            *Zavt1 = nullptr, *Uloitve1 = nullptr, *Tisk1 = nullptr, *Zavtve1 = nullptr,
            *Konec1 = nullptr;
    // "Kódování a konce řádků…", before "Konec": the document's encoding and breaks.
    QAction *formatItem = nullptr;
    // "Úpravy"
    QAction *Zpt1 = nullptr, *Koprovat1 = nullptr, *Vyjmout1 = nullptr, *Vloit1 = nullptr,
            *Vybratve1 = nullptr;
    // "Znovu", right after "Zpět": forward again through the undo history.
    QAction *redoItem = nullptr;
    // "Vložit"
    QAction *Datumaas1 = nullptr, *Barvu1 = nullptr, *Enterbr1 = nullptr, *Pevnoumezeru1 = nullptr,
            *HTMLtag1 = nullptr;
    // "Zobrazit"
    QAction *Dal1 = nullptr, *Pedchoz1 = nullptr, *Panelprojektu1 = nullptr;
    // "Nástroje" and "Nápověda"
    QAction *InternetExplorer1 = nullptr, *Uloitjakoablonu1 = nullptr, *Monosti1 = nullptr;
    QAction *Oprogramu1 = nullptr;
    // The shortcuts of the items, run subject to the menus' enable rules.
    MenuShortcuts *shortcuts = nullptr;
};

// Builds window's menu bar; the items are the window's children.
MainMenu buildMainMenu(QMainWindow *window);
