#pragma once
// The program's command line: kalto [PŘEPÍNAČ…] [SOUBOR…]. Window-free, so that
// --help, --version and a mistyped option are answered before any window
// system is touched.

#include <QString>
#include <QStringList>

namespace commandline {

enum class Action {
    Run,     // start (or hand the files to the program already running)
    Help,    // print helpText() and end
    Version, // print versionText() and end
    Error,   // print error and end with status 2
};

struct Parsed
{
    Action action = Action::Run;
    // Run a program of its own even when one is running already.
    bool newInstance = false;
    // Absolute, cleaned paths, in the order given; relative ones are taken
    // from the caller's working folder.
    QStringList files;
    // For Action::Error: what is wrong, in Czech, without the program's name.
    QString error;
};

// arguments excludes the program's own name. Options may stand anywhere among
// the files; after "--" every argument is a file. "-" alone is a file name.
Parsed parse(const QStringList &arguments, const QString &workingFolder);

// The arguments of main() (argv[1] onward) decoded as file names are. One
// whose bytes would not come back from the decoding (not valid UTF-8) would
// name another file: it is left out, and shown as its bytes in undecodable.
QStringList arguments(int argc, const char *const *argv, QStringList *undecodable = nullptr);

// Printed on standard output; each ends with a line break.
QString helpText();
QString versionText();
// What goes to standard error for Action::Error.
QString errorText(const QString &error);

// Status of the process after a mistake on the command line.
constexpr int usageExitStatus = 2;

} // namespace commandline
