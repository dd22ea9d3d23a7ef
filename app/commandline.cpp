/*
 * Sorts raw program arguments into files, a flag and an action, and composes the texts that answer
 * them. arguments() turns the bytes of argv into strings, the form parse() takes; a mistake found
 * there travels in Parsed::error to errorText(). Nothing here prints, ends the process or keeps
 * state between calls, so acting on the result is left to the caller.
 */
#include "app/commandline.h"

#include "platform/messagetexts.h"
#include "platform/textfile.h"

#include <QDir>
#include <QFile>

namespace commandline {

Parsed parse(const QStringList &arguments, const QString &workingFolder)
{
    // Left to right, as getopt does: the first of --help, --version and a
    // mistake ends the parsing.
    Parsed parsed;
    const QDir base(workingFolder);
    bool optionsEnded = false;
    for (const QString &argument : arguments) {
        // Tested first, so after "--" even "-h" or a second "--" becomes a file.
        if (optionsEnded || argument == QLatin1String("-") ||
            !argument.startsWith(QLatin1Char('-'))) {
            // Works on the path's text alone, so the file need not exist: "a/../b.html" in /home/u
            // gives /home/u/b.html.
            parsed.files.append(QDir::cleanPath(base.absoluteFilePath(argument)));
        } else if (argument == QLatin1String("--")) {
            optionsEnded = true;
        } else if (argument == QLatin1String("--new-instance")) {
            parsed.newInstance = true;
        } else {
            if (argument == QLatin1String("-h") || argument == QLatin1String("--help")) {
                parsed.action = Action::Help;
            } else if (argument == QLatin1String("-v") || argument == QLatin1String("--version")) {
                parsed.action = Action::Version;
            } else {
                parsed.action = Action::Error;
                parsed.error = texts::unknownOption(argument);
            }
            // Files named earlier are dropped: "a.html -h" gives Help with an empty list. A
            // --new-instance already seen stays set.
            parsed.files.clear();
            return parsed;
        }
    }
    return parsed;
}

QStringList arguments(int argc, const char *const *argv, QStringList *undecodable)
{
    QStringList list;
    // With argc 0 or 1 the loop doesn't run and the list stays empty.
    for (int i = 1; i < argc; ++i) {
        const QByteArray bytes(argv[i]);
        QString argument;
        if (textfile::decodeFileName(bytes, argument))
            list.append(argument);
        else if (undecodable)
            undecodable->append(textfile::shownFileName(bytes));
    }
    return list;
}

QString helpText()
{
    return QStringLiteral(
        "Použití: kalto [PŘEPÍNAČ…] [SOUBOR…]\n"
        "\n"
        "Editor Kalto otevře každý SOUBOR v nové záložce, poslední z nich bude\n"
        "aktuální. Soubor, který neexistuje, otevře jako prázdný dokument a vytvoří\n"
        "ho při prvním uložení. Když už Kalto na této obrazovce běží, předá mu\n"
        "soubory, vyvolá jeho okno a hned skončí.\n"
        "\n"
        "Přepínače:\n"
        "  -h, --help          vypíše tuto nápovědu a skončí\n"
        "  -v, --version       vypíše verzi programu a skončí\n"
        "      --new-instance  spustí samostatný program, i když už jiný běží\n"
        "      --              všechny další argumenty jsou soubory, i když\n"
        "                      začínají znakem „-“\n");
}

QString versionText()
{
    // KALTO_VERSION must be a quoted string literal, because QStringLiteral joins its own prefix
    // to it at compile time.
    return QStringLiteral("Kalto ") + QStringLiteral(KALTO_VERSION) + QLatin1Char('\n');
}

QString errorText(const QString &error)
{
    return QStringLiteral("kalto: ") + error + QLatin1Char('\n') + texts::SeeHelp +
           QLatin1Char('\n');
}

} // namespace commandline
