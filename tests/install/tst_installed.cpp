// The main window of an installed program: built over the program's own folder
// (bin/), as main() builds it, it finds the element database and the templates
// in the installed data folder.

#include "app/tform1.h"
#include "html/elementdatabase.h"

#include <QAction>
#include <QDir>
#include <QMenu>
#include <QTest>

class TestInstalled : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void findsItsData()
    {
        TForm1 form(KALTO_INSTALLED_BIN);
        QCOMPARE(form.SyntaxIni()->path(), QStringLiteral(KALTO_INSTALLED_DATA "/syntaxe.snx"));
        const QStringList elements = form.SyntaxIni()->readSections();
        QVERIFY(elements.contains("a") && elements.contains("img"));
        QCOMPARE(form.templatesDir(), QStringLiteral(KALTO_INSTALLED_DATA "/sablony"));
        QStringList templates;
        for (QAction *item : form.menu().Nov1->actions())
            if (!item->isSeparator() && item != form.menu().Przdn1)
                templates.append(item->text());
        QStringList shipped = QDir(KALTO_SOURCE_DATA "/sablony").entryList({"*.sbl"});
        shipped.replaceInStrings(".sbl", "");
        templates.sort();
        shipped.sort();
        QVERIFY(!shipped.isEmpty());
        QCOMPARE(templates, shipped);
    }
};

QTEST_MAIN(TestInstalled)
#include "tst_installed.moc"
