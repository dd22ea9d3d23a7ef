// A Qt input plugin that drives the real program from a script, for the tests
// that run the built program as a child process (loaded through
// QT_QPA_GENERIC_PLUGINS=kaltodriver, the script named by KALTO_DRIVER_SCRIPT).
// It knows the program only by its widgets, as a user does.
//
// One command a line, run in order once the event loop runs:
//   key <sequence>    a key press, e.g. "Ctrl+N", "Ctrl+S", "Ctrl+End"
//   type <text>       characters; "\n" is Return
//   answer <button>   waits for a modal window with that button and clicks it
//   tab <i>           clicks the i-th tab (from 0)
//   dump <file>       writes the open documents as the window shows them (JSON)
//   say <word>        prints the word as a line on standard output
//   wait <ms>
// A command that cannot be carried out ends the program with exit code 3.

#include <QAbstractButton>
#include <QApplication>
#include <QCryptographicHash>
#include <QFile>
#include <QGenericPlugin>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLabel>
#include <QStackedWidget>
#include <QStatusBar>
#include <QTest>
#include <QTimer>
#include <QToolButton>

#include <cstdio>

namespace {

[[noreturn]] void fail(const QString &why)
{
    std::fprintf(stderr, "driver: %s\n", qPrintable(why));
    std::fflush(stderr);
    ::_Exit(3);
}

QWidget *mainWindow()
{
    for (QWidget *w : QApplication::topLevelWidgets())
        if (QByteArray(w->metaObject()->className()) == "TForm1")
            return w;
    fail(QStringLiteral("no main window"));
}

QWidget *byClass(QWidget *in, const char *className)
{
    for (QWidget *w : in->findChildren<QWidget *>())
        if (QByteArray(w->metaObject()->className()) == className)
            return w;
    return nullptr;
}

QWidget *keyTarget()
{
    if (QWidget *w = QApplication::focusWidget())
        return w;
    if (QWidget *w = QApplication::activeWindow())
        return w;
    return mainWindow();
}

// The tabs are the strip's checkable buttons; a bar below the pages has others.
QList<QToolButton *> tabButtons(QWidget *strip)
{
    QList<QToolButton *> tabs;
    if (strip)
        for (QToolButton *b : strip->findChildren<QToolButton *>())
            if (b->isCheckable())
                tabs.append(b);
    return tabs;
}

QString plain(QString caption)
{
    return caption.replace(QStringLiteral("&&"), QStringLiteral("\x01"))
        .remove(u'&')
        .replace(u'\x01', u'&');
}

void dump(const QString &path)
{
    QWidget *form = mainWindow();
    QWidget *strip = byClass(form, "TabStrip");
    if (!strip)
        fail(QStringLiteral("no tab strip"));
    auto *pages = strip->findChild<QStackedWidget *>();
    QList<QLabel *> panels;
    for (QLabel *l : form->findChild<QStatusBar *>()->findChildren<QLabel *>())
        if (l->parentWidget() == form->findChild<QStatusBar *>())
            panels.append(l);
    QJsonArray documents;
    for (QToolButton *tab : tabButtons(strip)) {
        tab->click();
        // The editor's own text (CR LF breaks), through its meta-object: the
        // plugin does not link the program's classes.
        QString raw;
        if (QWidget *editor = pages->currentWidget())
            QMetaObject::invokeMethod(editor, "text", Qt::DirectConnection,
                                      Q_RETURN_ARG(QString, raw));
        // UTF-16 units: every character, paired or not, as it is.
        const QByteArray units(reinterpret_cast<const char *>(raw.utf16()), raw.size() * 2);
        QJsonObject document{
            {QStringLiteral("caption"), plain(tab->text())},
            {QStringLiteral("status1"), panels.value(1) ? panels.at(1)->text() : QString()},
            {QStringLiteral("status2"), panels.value(2) ? panels.at(2)->text() : QString()},
            {QStringLiteral("length"), double(raw.size())},
            {QStringLiteral("sha256"),
             QString::fromLatin1(
                 QCryptographicHash::hash(units, QCryptographicHash::Sha256).toHex())}};
        if (raw.size() < 100000)
            document.insert(QStringLiteral("text"), QString::fromLatin1(units.toHex()));
        documents.append(document);
    }
    QWidget *modal = QApplication::activeModalWidget();
    const QJsonObject all{
        {QStringLiteral("modal"),
         modal ? QString::fromLatin1(modal->metaObject()->className()) : QString()},
        {QStringLiteral("documents"), documents}};
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly) || f.write(QJsonDocument(all).toJson()) < 0)
        fail(QStringLiteral("cannot write ") + path);
}

class Driver : public QObject
{
public:
    explicit Driver(QStringList steps) : m_steps(std::move(steps))
    {
        QTimer::singleShot(300, this, [this] { next(); });
    }

private:
    void next(int delay = 20)
    {
        QTimer::singleShot(delay, this, [this] { step(); });
    }

    void step()
    {
        if (m_step >= m_steps.size())
            return;
        const QString line = m_steps.at(m_step++);
        const qsizetype space = line.indexOf(u' ');
        const QString command = line.left(space);
        const QString arg = space < 0 ? QString() : line.mid(space + 1);
        // Keys and clicks may open a modal window and wait in it: the next
        // command is due all the same (it may be the one that answers it).
        if (command == QLatin1String("key") || command == QLatin1String("type") ||
            command == QLatin1String("tab"))
            next();
        if (command == QLatin1String("key")) {
            const QKeyCombination c = QKeySequence::fromString(arg, QKeySequence::PortableText)[0];
            QTest::keyClick(keyTarget(), c.key(), c.keyboardModifiers());
            return;
        } else if (command == QLatin1String("type")) {
            const QString text = QString(arg).replace(QStringLiteral("\\n"), QStringLiteral("\n"));
            for (qsizetype i = 0; i < text.size(); ++i) {
                // One key a character: a pair of surrogates is one character.
                const qsizetype n = text.at(i).isHighSurrogate() && i + 1 < text.size() ? 2 : 1;
                if (text.at(i) == u'\n')
                    QTest::keyClick(keyTarget(), Qt::Key_Return);
                else
                    QTest::sendKeyEvent(QTest::Click, keyTarget(), Qt::Key_unknown, text.mid(i, n),
                                        Qt::NoModifier);
                i += n - 1;
            }
            return;
        } else if (command == QLatin1String("answer")) {
            answer(arg, 0);
            return;
        } else if (command == QLatin1String("tab")) {
            QWidget *strip = byClass(mainWindow(), "TabStrip");
            const QList<QToolButton *> tabs = tabButtons(strip);
            if (arg.toInt() >= tabs.size())
                fail(QStringLiteral("no tab ") + arg);
            tabs.at(arg.toInt())->click();
            return;
        } else if (command == QLatin1String("dump")) {
            dump(arg);
        } else if (command == QLatin1String("say")) {
            std::printf("%s\n", qPrintable(arg));
            std::fflush(stdout);
        } else if (command == QLatin1String("wait")) {
            next(arg.toInt());
            return;
        } else if (!command.isEmpty()) {
            fail(QStringLiteral("unknown command: ") + line);
        }
        next();
    }

    void answer(const QString &button, int tries)
    {
        if (QWidget *modal = QApplication::activeModalWidget()) {
            for (QAbstractButton *b : modal->findChildren<QAbstractButton *>()) {
                if (plain(b->text()) == button && b->isVisible() && b->isEnabled()) {
                    b->click();
                    next();
                    return;
                }
            }
        }
        if (tries > 500)
            fail(QStringLiteral("no window with the button ") + button);
        QTimer::singleShot(20, this, [this, button, tries] { answer(button, tries + 1); });
    }

    QStringList m_steps;
    qsizetype m_step = 0;
};

} // namespace

class DriverPlugin : public QGenericPlugin
{
    Q_OBJECT
    Q_PLUGIN_METADATA(IID QGenericPluginFactoryInterface_iid FILE "driver.json")
public:
    QObject *create(const QString &, const QString &) override
    {
        QFile script(qEnvironmentVariable("KALTO_DRIVER_SCRIPT"));
        if (!script.open(QIODevice::ReadOnly))
            fail(QStringLiteral("no script"));
        return new Driver(QString::fromUtf8(script.readAll()).split(u'\n'));
    }
};

#include "driver.moc"
