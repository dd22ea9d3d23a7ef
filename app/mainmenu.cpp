/*
 * Builds the menu bar menu by menu, from the leftmost to the rightmost, and returns pointers to
 * the menus and items it made. The order of the calls is the order on screen. Items with a key
 * sequence also pass it to one MenuShortcuts object, which is told the top-level menu the item
 * falls under. No action is connected here, so the caller has to wire the items up from the
 * returned struct.
 */
#include "app/mainmenu.h"

#include "platform/menushortcuts.h"

#include <QMainWindow>
#include <QMenu>
#include <QMenuBar>

// Meant to run once per window: menuBar() hands back the same bar each time, so a second call
// would append all the menus again.
MainMenu buildMainMenu(QMainWindow *window)
{
    MainMenu m;
    // Must exist before the first item with keys is made, because the helper below reaches it
    // through m.
    m.shortcuts = new MenuShortcuts(window);
    QMenuBar *bar = window->menuBar();
    // menu is where the item appears, top the top-level menu its shortcut is registered under.
    // They differ only for "Prázdný", which sits in the "Nový" submenu but is registered under
    // "Soubor".
    auto item = [&m](QMenu *top, QMenu *menu, const QString &caption,
                     const QList<QKeySequence> &keys = {}) {
        QAction *a = menu->addAction(caption);
        if (!keys.isEmpty())
            m.shortcuts->add(top, a, keys);
        return a;
    };
    const auto ctrl = Qt::ControlModifier, shift = Qt::ShiftModifier, alt = Qt::AltModifier;

    m.Soubor1 = bar->addMenu(QStringLiteral("&Soubor"));
    m.Nov1 = m.Soubor1->addMenu(QStringLiteral("&Nový"));
    m.Przdn1 =
        item(m.Soubor1, m.Nov1, QStringLiteral("&Prázdný"), {QKeySequence(ctrl | Qt::Key_N)});
    m.Otevt1 =
        item(m.Soubor1, m.Soubor1, QStringLiteral("&Otevřít"), {QKeySequence(ctrl | Qt::Key_O)});
    m.Otevtposledn1 = m.Soubor1->addMenu(QStringLiteral("Otevřít &poslední"));
    // The submenu starts empty, so its entry in "Soubor" is greyed out through its menuAction;
    // code that fills it has to enable it again.
    m.Otevtposledn1->menuAction()->setEnabled(false);
    m.Uloit1 =
        item(m.Soubor1, m.Soubor1, QStringLiteral("&Uložit"), {QKeySequence(ctrl | Qt::Key_S)});
    m.Uloitjako1 = item(m.Soubor1, m.Soubor1, QStringLiteral("Uložit &jako ..."));
    m.Zavt1 =
        item(m.Soubor1, m.Soubor1, QStringLiteral("&Zavřít"), {QKeySequence(ctrl | Qt::Key_F4)});
    m.Soubor1->addSeparator();
    m.Uloitve1 = item(m.Soubor1, m.Soubor1, QStringLiteral("Uložit &vše"),
                      {QKeySequence(shift | ctrl | Qt::Key_S)});
    m.Tisk1 =
        item(m.Soubor1, m.Soubor1, QStringLiteral("&Tisk…"), {QKeySequence(ctrl | Qt::Key_P)});
    // The mnemonic is the final e because "Uložit &vše" already uses v in this menu.
    m.Zavtve1 = item(m.Soubor1, m.Soubor1, QStringLiteral("Zavřít vš&e"),
                     {QKeySequence(shift | ctrl | Qt::Key_F4)});
    m.Soubor1->addSeparator();
    m.formatItem = item(m.Soubor1, m.Soubor1, QStringLiteral("Kó&dování a konce řádků…"));
    m.Soubor1->addSeparator();
    m.Konec1 =
        item(m.Soubor1, m.Soubor1, QStringLiteral("&Konec"), {QKeySequence(alt | Qt::Key_F4)});

    m.pravy1 = bar->addMenu(QStringLiteral("Ú&pravy"));
    m.Zpt1 = item(m.pravy1, m.pravy1, QStringLiteral("&Zpět"), {QKeySequence(ctrl | Qt::Key_Z)});
    // Two sequences for one action: Ctrl+Y and Ctrl+Shift+Z both trigger it.
    m.redoItem = item(m.pravy1, m.pravy1, QStringLiteral("Z&novu"),
                      {QKeySequence(ctrl | Qt::Key_Y), QKeySequence(ctrl | shift | Qt::Key_Z)});
    m.pravy1->addSeparator();
    m.Koprovat1 =
        item(m.pravy1, m.pravy1, QStringLiteral("&Kopírovat"), {QKeySequence(ctrl | Qt::Key_C)});
    m.Vyjmout1 =
        item(m.pravy1, m.pravy1, QStringLiteral("&Vyjmout"), {QKeySequence(ctrl | Qt::Key_X)});
    m.Vloit1 =
        item(m.pravy1, m.pravy1, QStringLiteral("V&ložit"), {QKeySequence(ctrl | Qt::Key_V)});
    m.pravy1->addSeparator();
    m.Vybratve1 =
        item(m.pravy1, m.pravy1, QStringLiteral("Vybrat &vše"), {QKeySequence(ctrl | Qt::Key_A)});

    m.Vloit2 = bar->addMenu(QStringLiteral("&Vložit"));
    m.Datumaas1 = item(m.Vloit2, m.Vloit2, QStringLiteral("&Datum a Čas"),
                       {QKeySequence(shift | ctrl | Qt::Key_D)});
    m.Barvu1 = item(m.Vloit2, m.Vloit2, QStringLiteral("&Barvu"),
                    {QKeySequence(shift | ctrl | Qt::Key_C)});
    // Key_Return is the main Enter key; Qt reports the keypad's as Key_Enter.
    m.Enterbr1 = item(m.Vloit2, m.Vloit2, QStringLiteral("&Enter <br>"),
                      {QKeySequence(shift | ctrl | Qt::Key_Return)});
    m.Pevnoumezeru1 = item(m.Vloit2, m.Vloit2, QStringLiteral("&Pevnou mezeru"),
                           {QKeySequence(shift | ctrl | Qt::Key_Space)});
    m.HTMLtag1 =
        item(m.Vloit2, m.Vloit2, QStringLiteral("&HTML tag"), {QKeySequence(ctrl | Qt::Key_Space)});

    m.Zobrazit1 = bar->addMenu(QStringLiteral("&Zobrazit"));
    m.Dal1 = item(m.Zobrazit1, m.Zobrazit1, QStringLiteral("&Další"),
                  {QKeySequence(alt | Qt::Key_Right)});
    m.Pedchoz1 = item(m.Zobrazit1, m.Zobrazit1, QStringLiteral("&Předchozí"),
                      {QKeySequence(alt | Qt::Key_Left)});
    m.Zobrazit1->addSeparator();
    m.Panelprojektu1 = item(m.Zobrazit1, m.Zobrazit1, QStringLiteral("&Levý panel"));
    // A checkable action starts unchecked and flips itself on each click, so its first state must
    // be set to match the panel.
    m.Panelprojektu1->setCheckable(true);

    m.Nstroje1 = bar->addMenu(QStringLiteral("&Nástroje"));
    m.InternetExplorer1 =
        item(m.Nstroje1, m.Nstroje1, QStringLiteral("&Otevřít ve výchozím prohlížeči"),
             {QKeySequence(Qt::Key_F9)});
    m.Uloitjakoablonu1 = item(m.Nstroje1, m.Nstroje1, QStringLiteral("Uložit jako š&ablonu..."));
    m.Nstroje1->addSeparator();
    m.Monosti1 = item(m.Nstroje1, m.Nstroje1, QStringLiteral("&Možnosti"));

    m.Npovda1 = bar->addMenu(QStringLiteral("N&ápověda"));
    m.Oprogramu1 = item(m.Npovda1, m.Npovda1, QStringLiteral("&O programu"));
    // Only pointers are copied out; the menus stay owned by the bar and are valid as long as it
    // lives.
    return m;
}
