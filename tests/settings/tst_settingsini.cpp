/*
 * Drives SettingsIni, a store for sections of key=value text, against real files in a temporary
 * folder, and checks both the values it returns and the exact bytes it leaves behind. A typical
 * test writes raw bytes with writeFile(), works on a SettingsIni for the same path, then compares
 * fileBytes(), so a change in the written layout shows up even when the values still read back
 * correctly. The tests share one folder, and init() removes the settings file before each test and
 * each data row. Later tests cover batches, two stores rewriting the same lists, and the choice of
 * the file's location. Those that change file modes, the user id or the environment have to put
 * them back before they finish.
 */
#include "settings/settingsini.h"

#include "platform/datafiles.h"
#include "platform/messagetexts.h"
#include "platform/textfile.h"
#include "tests/support/files.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QMap>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

#include <memory>
#include <sys/stat.h>
#include <unistd.h>

// One temporary folder serves the whole class and goes away with the object. Other files a test
// puts in it, such as "plain", stay for the tests that follow, because init() clears only the
// settings file.
class TestSettingsIni : public QObject
{
    Q_OBJECT
    QTemporaryDir m_dir;

    QString iniPath() const { return m_dir.filePath(QStringLiteral("kalto.ini")); }
    // QVERIFY in a helper returns from the helper alone: when the file cannot be opened the test
    // is marked as failed, but its body runs on.
    void writeFile(const QByteArray &bytes)
    {
        QFile f(iniPath());
        QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(bytes);
    }
    // A missing or unreadable file gives the same empty array as an empty file. QVERIFY cannot be
    // used here because it returns without a value.
    QByteArray fileBytes() const
    {
        QFile f(iniPath());
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }

private Q_SLOTS:
    // Qt Test calls this before each test function, and again before each data row. When the path
    // is a link, the link goes and its target stays.
    void init() { QFile::remove(iniPath()); }

    void missingFileReadsDefaults()
    {
        SettingsIni ini(iniPath());
        QCOMPARE(ini.readInteger(QStringLiteral("main"), QStringLiteral("panelsize"), 169), 169);
        QCOMPARE(ini.readBool(QStringLiteral("main"), QStringLiteral("panel"), false), false);
        QCOMPARE(ini.readString(QStringLiteral("main"), QStringLiteral("x")), QString());
        // Neither making the store nor reading from it may create the file.
        QVERIFY(!QFile::exists(iniPath()));
    }

    void integerValues_data()
    {
        QTest::addColumn<QByteArray>("value");
        QTest::addColumn<int>("expected");
        QTest::newRow("decimal") << QByteArray("206") << 206;
        QTest::newRow("negative") << QByteArray("-3") << -3;
        // A0 in hexadecimal is 10 * 16 + 0 = 160; the next row is 1 * 16 + 15 = 31.
        QTest::newRow("dollar hex") << QByteArray("$A0") << 160;
        QTest::newRow("0x hex") << QByteArray("0x1f") << 31;
        QTest::newRow("leading blanks") << QByteArray("   7") << 7;
        // From here on the expected 169 is the default that integerValues() passes, not something
        // read from the text.
        QTest::newRow("empty") << QByteArray("") << 169;
        QTest::newRow("word") << QByteArray("wide") << 169;
        // One more than the largest 32-bit int, 2147483647. The value must neither wrap to a
        // negative number nor be cut to the limit.
        QTest::newRow("out of range") << QByteArray("2147483648") << 169;
    }
    void integerValues()
    {
        QFETCH(QByteArray, value);
        QFETCH(int, expected);
        // The file spells the names [Main] and PanelSize while the lookup uses small letters, so
        // each row also checks that case does not matter.
        writeFile("[Main]\r\nPanelSize=" + value + "\r\n");
        SettingsIni ini(iniPath());
        QCOMPARE(ini.readInteger(QStringLiteral("main"), QStringLiteral("panelsize"), 169),
                 expected);
    }

    void boolValues_data()
    {
        QTest::addColumn<QByteArray>("value");
        QTest::addColumn<bool>("expected");
        QTest::newRow("1") << QByteArray("1") << true;
        QTest::newRow("0") << QByteArray("0") << false;
        QTest::newRow("non-zero") << QByteArray("-2") << true;
        // The default passed by boolValues() is true, so false can only come from parsing "$0" as
        // the number zero.
        QTest::newRow("hex zero") << QByteArray("$0") << false;
        // The word is not a number, so the expected true is the default.
        QTest::newRow("word keeps default") << QByteArray("true") << true;
    }
    void boolValues()
    {
        QFETCH(QByteArray, value);
        QFETCH(bool, expected);
        writeFile("[main]\nenterjump=" + value + "\n");
        SettingsIni ini(iniPath());
        QCOMPARE(ini.readBool(QStringLiteral("main"), QStringLiteral("enterjump"), true), expected);
    }

    void writesReachTheFileAtOnce()
    {
        SettingsIni ini(iniPath());
        QVERIFY(ini.writeInteger(QStringLiteral("autofiles"), QStringLiteral("count"), 0));
        // Checked on the raw bytes while the store still exists, so the write may not wait for its
        // destructor.
        QVERIFY(fileBytes().contains("count=0"));
        // Another store object over the same file sees the write: nothing is cached.
        SettingsIni other(iniPath());
        QVERIFY(other.writeString(QStringLiteral("autofiles"), QStringLiteral("file0"),
                                  QStringLiteral("/a/č.htm")));
        // The first store has already used this file, yet it must see what the second one wrote
        // after that.
        QCOMPARE(ini.readString(QStringLiteral("autofiles"), QStringLiteral("file0")),
                 QStringLiteral("/a/č.htm"));
        QVERIFY(ini.writeBool(QStringLiteral("main"), QStringLiteral("panel"), true));
        QVERIFY(fileBytes().contains("panel=1"));
        QVERIFY(ini.eraseSection(QStringLiteral("autofiles")));
        // The header has to go as well as the keys, since the section name may appear nowhere in
        // the file.
        QVERIFY(!fileBytes().contains("autofiles"));
        // The count written above was 0, so a default of -1 tells an erased key from one that is
        // still there.
        QCOMPARE(ini.readInteger(QStringLiteral("autofiles"), QStringLiteral("count"), -1), -1);
        QCOMPARE(ini.readBool(QStringLiteral("main"), QStringLiteral("panel"), false), true);
    }

    void windows1250FileStaysWindows1250()
    {
        // A lone E8 byte is not valid UTF-8, so the decoder has to fall back to a one-byte
        // encoding; the test only makes sense if that is Windows-1250.
        if (textfile::decode("\xe8").format.encoding != textfile::Encoding::Windows1250)
            QSKIP("This build's text decoder reads no Windows-1250 yet");
        // The "a" is written as \x61 because a hex escape takes in all hex digits after it:
        // "\xe8a" would be read as one number.
        writeFile("[history]\r\nfile1=C:\\\xe8\x61s.htm\r\n"); // "čas" in Windows-1250
        SettingsIni ini(iniPath());
        QVERIFY(ini.writeInteger(QStringLiteral("history"), QStringLiteral("count"), 1));
        // Writing an unrelated key must not convert the old line. In UTF-8 the letter would become
        // the two bytes C4 8D and this search would fail. The literal is split to end the hex
        // escape before the "a".
        QVERIFY(fileBytes().contains("file1=C:\\\xe8"
                                     "as.htm"));
    }

    // NUL bytes, absurd counts and bad numbers are no reason to stop saving.
    void damagedButParseableFileStillWorks()
    {
        // The length is given because the text holds a NUL, at which the constructor would
        // otherwise stop: 8 bytes for the header line and 8 for "panel=1" with its line break make
        // 16.
        QByteArray junk("[main\0]\npanel=1\n", 16);
        junk += QByteArray(5000, '\0') + "\n[history]\ncount=2000000000\nfile1=/a.htm\n";
        junk += "panelsize=abc\n; a comment\n\n" + QByteArray(3000, '\0');
        writeFile(junk);
        SettingsIni ini(iniPath());
        QElapsedTimer t;
        t.start();
        // Two billion still fits an int, so it is returned as it stands. The time limit at the end
        // of the test would catch work that grows with this number instead of with the size of the
        // file.
        QCOMPARE(ini.readInteger(QStringLiteral("history"), QStringLiteral("count"), 0),
                 2000000000);
        // The three are count, file1 and panelsize. The comment, the blank line and the closing
        // run of NULs are not entries.
        QCOMPARE(ini.readSection(QStringLiteral("history")).size(), 3);
        QCOMPARE(ini.readInteger(QStringLiteral("history"), QStringLiteral("panelsize"), 7), 7);
        QVERIFY(ini.writeInteger(QStringLiteral("autofiles"), QStringLiteral("count"), 0));
        QCOMPARE(ini.readInteger(QStringLiteral("autofiles"), QStringLiteral("count"), -1), 0);
        // The first 16 bytes, the 5000 NULs and the line break after them make 5017 bytes that
        // must survive the write unchanged.
        QVERIFY(fileBytes().startsWith(junk.left(5000 + 17)));
        QVERIFY(fileBytes().contains("; a comment\n"));
        QVERIFY(t.elapsed() < 2000);
    }

    // A line that is no section, key, comment or blank line is written around,
    // byte for byte; a file made mostly of such lines is not ours to rewrite,
    // so it stays as it is. Reading works either way.
    void foreignLines_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<bool>("refused");
        QTest::addColumn<int>("line"); // the first foreign one
        QTest::newRow("an account file") << QByteArray("root:x:0:0:root:/root:/bin/bash\n"
                                                       "daemon:x:1:1::/usr/sbin:/bin/sh\n")
                                         << true << 1;
        // Two of three lines are foreign, which is more than half, so the file is refused. The
        // line reported is the first foreign one, counted from 1.
        QTest::newRow("mostly notes")
            << QByteArray("[main]\nhello world\nsecond note\n") << true << 2;
        QTest::newRow("a word among settings")
            << QByteArray("[main]\npanel=1\ngarbage\n") << false << 3;
        QTest::newRow("a note inside a list") << QByteArray("[main]\npanel=1\n[history]\n"
                                                            "hello world\ncount=1\nfile1=/a\n")
                                              << false << 4;
        QTest::newRow("a header without its bracket")
            << QByteArray("[main]\r\npanel=1\r\n[history\r\ncount=1\r\n") << false << 3;
        // One foreign line out of two is exactly half and is still accepted; refusal needs more
        // than that.
        QTest::newRow("a value without a key") << QByteArray("[main]\n=1\n") << false << 2;
    }
    void foreignLines()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(bool, refused);
        QFETCH(int, line);
        writeFile(bytes);
        SettingsIni ini(iniPath());
        QCOMPARE(ini.writeBool(QStringLiteral("main"), QStringLiteral("enterjump"), true),
                 !refused);
        // In the accepted rows this succeeds even where the file has no history section: erasing
        // what is not there is no error.
        QCOMPARE(ini.eraseSection(QStringLiteral("history")), !refused);
        ini.beginBatch();
        // Inside a batch the refusal already comes from the single write, not only from the end of
        // the batch.
        QCOMPARE(ini.writeInteger(QStringLiteral("autofiles"), QStringLiteral("count"), 0),
                 !refused);
        // True in the refused rows too: no write was taken into the batch, so there is nothing
        // left to fail.
        QVERIFY(ini.endBatch());
        if (bytes.contains("panel=1"))
            QCOMPARE(ini.readBool(QStringLiteral("main"), QStringLiteral("panel"), false), true);
        if (refused) {
            // The message is in Czech and must name the first foreign line; it is still available
            // after the batch has ended.
            QVERIFY2(ini.errorText().contains(QString::fromUtf8("řádek %1").arg(line)),
                     qPrintable(ini.errorText()));
            QCOMPARE(fileBytes(), bytes);
            return;
        }
        QCOMPARE(ini.errorText(), QString());
        QCOMPARE(ini.readBool(QStringLiteral("main"), QStringLiteral("enterjump"), false), true);
        QCOMPARE(ini.readInteger(QStringLiteral("autofiles"), QStringLiteral("count"), -1), 0);
        // In the row with a note inside the list, the history keys are erased around the note, and
        // the note itself is looked for below.
        QCOMPARE(ini.readSection(QStringLiteral("history")).size(), 0);
        // The foreign line is still there, whole, with its line break.
        const QList<QByteArray> lines = bytes.split('\n');
        // Splitting at LF leaves a CR at the end of the piece, so adding LF gives back the full
        // line break in CR LF files as well.
        const QByteArray foreign = lines.at(line - 1) + '\n';
        QVERIFY2(fileBytes().contains(foreign), fileBytes().constData());
    }

    // A settings file that is not the user's own is read and left alone.
    void anotherUsersFileIsNotRewritten()
    {
        // Changing the owner of a file takes root, so any other user skips this test.
        if (::geteuid() != 0)
            QSKIP("only root can give a file to another user");
        const QByteArray bytes = "[main]\npanel=1\n";
        writeFile(bytes);
        QCOMPARE(::chown(QFile::encodeName(iniPath()).constData(), 65534, 65534), 0);
        SettingsIni ini(iniPath());
        QCOMPARE(ini.readBool(QStringLiteral("main"), QStringLiteral("panel"), false), true);
        // The test runs as root, which could write this file whatever its owner. The refusal
        // therefore has to come from comparing owners, not from a failed open.
        QVERIFY(!ini.writeBool(QStringLiteral("main"), QStringLiteral("enterjump"), true));
        QCOMPARE(ini.errorText(), texts::SettingsNotOwnFile);
        QCOMPARE(fileBytes(), bytes);
    }

    // kalto.ini as a link: the target gets the settings when it is a settings
    // file, and stays untouched when it is something else.
    void linkToAnotherFile()
    {
        const QString other = m_dir.filePath(QStringLiteral("group"));
        const QByteArray account = "root:x:0:\nadm:x:4:syslog\n";
        {
            QFile f(other);
            QVERIFY(f.open(QIODevice::WriteOnly));
            f.write(account);
        }
        // The store is given the path of the link; fileBytes() follows the link and reads the
        // target.
        QVERIFY(QFile::link(other, iniPath()));
        SettingsIni ini(iniPath());
        // Both lines of the target are foreign, so it is refused just as a plain file with that
        // content would be.
        QVERIFY(!ini.writeInteger(QStringLiteral("history"), QStringLiteral("count"), 0));
        // The link must still be a link: a save that renames a new file over this path would
        // replace it and leave the target with old settings.
        QVERIFY(QFileInfo(iniPath()).isSymLink());
        QFile f(other);
        QVERIFY(f.open(QIODevice::ReadOnly));
        QCOMPARE(f.readAll(), account);
        f.close();

        QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write("[main]\npanel=1\n");
        f.close();
        // The same store that was refused before now succeeds, so it judges the file by its
        // present content and does not remember the refusal.
        QVERIFY(ini.writeInteger(QStringLiteral("history"), QStringLiteral("count"), 0));
        QVERIFY(QFileInfo(iniPath()).isSymLink());
        // A new section goes at the end, set off by a blank line.
        QCOMPARE(fileBytes(), QByteArray("[main]\npanel=1\n\n[history]\ncount=0\n"));
        // The link is removed before its target, and the target by hand, because init() does not
        // know about it.
        QFile::remove(iniPath());
        QFile::remove(other);
    }

    // A string value is the text after "=", unchanged.
    void stringValuesKeptExactly_data()
    {
        QTest::addColumn<QString>("value");
        QTest::newRow("trailing space") << QStringLiteral("/home/a/b.htm ");
        QTest::newRow("leading and trailing blanks") << QStringLiteral(" \t x \t ");
        QTest::newRow("only spaces") << QStringLiteral("   ");
        QTest::newRow("equals, semicolon, quotes") << QStringLiteral("a=b ;c \"d\" 'e'");
        QTest::newRow("backslashes") << QStringLiteral("C:\\web\\index.htm");
        QTest::newRow("paragraph separator and more")
            << QString::fromUtf8("a\u2029b\u2028c\u0085d\uFDD0č");
        QTest::newRow("empty") << QString();
    }
    void stringValuesKeptExactly()
    {
        QFETCH(QString, value);
        SettingsIni ini(iniPath());
        QVERIFY(ini.writeString(QStringLiteral("history"), QStringLiteral("file1"), value));
        QVERIFY(ini.writeInteger(QStringLiteral("history"), QStringLiteral("count"), 1));
        // A new store reads the value back, and the default "?" tells an empty value that is
        // present from a missing key.
        QCOMPARE(SettingsIni(iniPath()).readString(QStringLiteral("history"),
                                                   QStringLiteral("file1"), QStringLiteral("?")),
                 value);
        // The line break in front shows that nothing was put before the key, and the one behind
        // that nothing follows the value, not even quotes around blanks.
        QVERIFY(fileBytes().contains(QByteArray("\nfile1=" + value.toUtf8() + "\n")));
        // Written by hand with blanks around the "=": the key is trimmed, the value is not.
        writeFile("[History]\n  File1 =  x  \n");
        QCOMPARE(ini.readString(QStringLiteral("history"), QStringLiteral("file1")),
                 QStringLiteral("  x  "));
        QVERIFY(ini.writeString(QStringLiteral("history"), QStringLiteral("file1"), value));
        // Changing an existing key replaces only what follows the "=". The indent, the capital
        // letters and the blank before the sign stay as they were typed.
        QCOMPARE(fileBytes(), "[History]\n  File1 =" + value.toUtf8() + "\n");
    }

    void valueWithALineBreakIsRefused_data()
    {
        QTest::addColumn<QString>("value");
        QTest::newRow("LF") << QStringLiteral("/a\nb.htm");
        QTest::newRow("CR") << QStringLiteral("/a\rb.htm");
        QTest::newRow("CR LF at the end") << QStringLiteral("/a.htm\r\n");
    }
    // Written as it is, "/a\nb.htm" would become the line "file1=/a" and a foreign line "b.htm".
    // The store has to refuse the whole value, set an error text and keep the old entry, rather
    // than cut the value or drop the break.
    void valueWithALineBreakIsRefused()
    {
        QFETCH(QString, value);
        writeFile("[history]\ncount=1\nfile1=/x.htm\n");
        SettingsIni ini(iniPath());
        QVERIFY(!ini.writeString(QStringLiteral("history"), QStringLiteral("file1"), value));
        QVERIFY(!ini.errorText().isEmpty());
        QCOMPARE(fileBytes(), QByteArray("[history]\ncount=1\nfile1=/x.htm\n"));
    }

    // A batch reads the file once and writes it once, at its end, with the
    // result of its writes one by one; reads in it see its writes.
    void batchWritesOnceAtItsEnd()
    {
        writeFile("[main]\r\npanel=1\r\n[autofiles]\r\ncount=1\r\nfile0=/old.htm\r\n");
        const QByteArray before = fileBytes();
        SettingsIni ini(iniPath());
        ini.beginBatch();
        QVERIFY(ini.eraseSection(QStringLiteral("autofiles")));
        QVERIFY(ini.writeInteger(QStringLiteral("autofiles"), QStringLiteral("count"), 0));
        // Each round reads the count that the round before wrote, so c runs 0, 1, 2 and the files
        // become file0 to file2. If reads went to the disk they would find the old count of 1 each
        // time.
        for (int k = 0; k < 3; ++k) {
            const int c = ini.readInteger(QStringLiteral("autofiles"), QStringLiteral("count"), 0);
            QVERIFY(ini.writeString(QStringLiteral("autofiles"), QStringLiteral("file%1").arg(c),
                                    QStringLiteral("/d%1.htm").arg(k)));
            QVERIFY(ini.writeInteger(QStringLiteral("autofiles"), QStringLiteral("count"), c + 1));
        }
        ini.beginBatch(); // nested: its end writes nothing
        QVERIFY(ini.writeBool(QStringLiteral("main"), QStringLiteral("shpanel"), true));
        QVERIFY(ini.endBatch());
        // The inner endBatch() reports success, but the disk still holds the old bytes; only the
        // outer one writes.
        QCOMPARE(fileBytes(), before);
        QVERIFY(ini.endBatch());
        // The erased section comes back at the end of the file after a blank line, with the file's
        // CR LF breaks. The count stays first because later writes change it in place, and shpanel
        // joins the existing main section.
        QCOMPARE(fileBytes(), QByteArray("[main]\r\npanel=1\r\nshpanel=1\r\n\r\n[autofiles]\r\n"
                                         "count=3\r\nfile0=/d0.htm\r\nfile1=/d1.htm\r\n"
                                         "file2=/d2.htm\r\n"));
    }

    // Two copies of the program over one file: a rewrite of a list keeps the
    // entries the other copy added since this one read it, and only those.
    void rewrittenListsKeepTheOtherCopysEntries()
    {
        writeFile("[history]\ncount=2\nfile1=/old1.htm\nfile2=/old2.htm\n"
                  "[autofiles]\ncount=1\nfile0=/reopened.htm\n");
        // Makes a store as one running copy of the program would have it. The number given to
        // setListSection() is the index of the list's first entry: file0 for autofiles, file1 for
        // history.
        auto store = [this] {
            auto ini = std::make_unique<SettingsIni>(iniPath());
            ini->setListSection(QStringLiteral("autofiles"), 0, true);
            ini->setListSection(QStringLiteral("history"), 1, false);
            // The results are dropped, but the reads matter: they fix what this copy has seen. An
            // entry seen here and left out of a later rewrite is deleted, while one that turns up
            // afterwards belongs to the other copy.
            ini->readSection(QStringLiteral("history")); // the start of each copy
            ini->readSection(QStringLiteral("autofiles"));
            return ini;
        };
        // Replaces a whole list in one batch: erase, entries, then the count. The store can merge
        // in the other copy's entries only because the erase and the new list reach the file
        // together.
        auto rewrite = [](SettingsIni &ini, const QString &section, int first,
                          const QStringList &list) {
            ini.beginBatch();
            QVERIFY(ini.eraseSection(section));
            for (int i = 0; i < list.size(); ++i)
                QVERIFY(
                    ini.writeString(section, QStringLiteral("file%1").arg(first + i), list.at(i)));
            QVERIFY(ini.writeInteger(section, QStringLiteral("count"), int(list.size())));
            QVERIFY(ini.endBatch());
        };
        // Both copies have to read the file before either one writes, so that both start from the
        // same lists.
        const auto a = store(), b = store();
        rewrite(*b, QStringLiteral("history"), 1, {"/b.htm", "/old1.htm"});
        rewrite(*b, QStringLiteral("autofiles"), 0, {"/b.htm", ""});
        // By now the file holds /b.htm and /old1.htm. This copy has seen /old1.htm but not /b.htm,
        // so only /b.htm is carried over, after its own three entries.
        rewrite(*a, QStringLiteral("history"), 1, {"/a.htm", "/old1.htm", "/old2.htm"});
        rewrite(*a, QStringLiteral("autofiles"), 0, {"/a.htm", ""});
        // The order of keys carries no meaning: compared as tables.
        auto table = [this](const char *section) {
            QMap<QString, QString> t;
            // Read through a new store, so the result does not depend on what the two copies
            // remember.
            for (const auto &e : SettingsIni(iniPath()).readSection(QString::fromLatin1(section)))
                t.insert(e.first, e.second);
            return t;
        };
        using Table = QMap<QString, QString>;
        // Copy a wrote a count of 3, and the carried entry makes it 4. The parentheses around the
        // table keep the macro from splitting it at its commas.
        QCOMPARE(table("history"), (Table{{"count", "4"},
                                          {"file1", "/a.htm"},
                                          {"file2", "/old1.htm"},
                                          {"file3", "/old2.htm"},
                                          {"file4", "/b.htm"}}));
        // Empty entries count too: each copy wrote one, and both are kept. /reopened.htm is gone
        // because both copies had read it and neither wrote it again.
        QCOMPARE(table("autofiles"), (Table{{"count", "4"},
                                            {"file0", "/a.htm"},
                                            {"file1", ""},
                                            {"file2", "/b.htm"},
                                            {"file3", ""}}));
        // A second rewrite by the same copy: what it carried for the other stays,
        // what it wrote itself before goes.
        rewrite(*a, QStringLiteral("autofiles"), 0, {"/c.htm"});
        QCOMPARE(table("autofiles"),
                 (Table{{"count", "3"}, {"file0", "/c.htm"}, {"file1", "/b.htm"}, {"file2", ""}}));
    }

    void locatePrefersTheProgramFolder()
    {
        // init() has removed the file, so the folder is chosen although it holds no settings yet.
        QCOMPARE(SettingsIni::locate(m_dir.path()),
                 QDir(m_dir.path()).filePath(QStringLiteral("kalto.ini")));
    }

    void locateFallsBackToTheUserConfigFolder()
    {
        // Test mode sends the standard locations to a separate place, so the user's real
        // configuration is not touched.
        QStandardPaths::setTestModeEnabled(true);
        // A folder that cannot hold the file (its "folder" is a plain file).
        const QString notAFolder = m_dir.filePath(QStringLiteral("plain"));
        QFile f(notAFolder);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.close();
        const QString config = QStandardPaths::writableLocation(QStandardPaths::AppConfigLocation);
        QCOMPARE(SettingsIni::locate(notAFolder),
                 QDir(config).filePath(QStringLiteral("kalto.ini")));
        // The path must be usable, not just well formed, so a real write follows.
        SettingsIni ini(SettingsIni::locate(notAFolder));
        QVERIFY(ini.writeBool(QStringLiteral("main"), QStringLiteral("panel"), true));
        QVERIFY(QFile::exists(QDir(config).filePath(QStringLiteral("kalto.ini"))));
        // This folder lies outside m_dir and outlives the run, so the file has to be removed by
        // hand.
        QFile::remove(QDir(config).filePath(QStringLiteral("kalto.ini")));
    }

    // An installed program (its data in share/kalto beside bin/) keeps the
    // settings in the user's configuration folder even where it could write
    // its own folder (root and /usr/bin), and a file left there is not used.
    void anInstalledProgramKeepsItsSettingsInTheConfigFolder()
    {
        QStandardPaths::setTestModeEnabled(true);
        const QString bin = m_dir.filePath(QStringLiteral("usr/bin"));
        QVERIFY(QDir().mkpath(bin));
        // The existence of this data folder is what marks the program as installed.
        QVERIFY(QDir().mkpath(datafiles::installedDataFolder(bin)));
        // The folder is removed with all its content further down, so the test first makes sure
        // that it lies inside the temporary one.
        QVERIFY(datafiles::installedDataFolder(bin).startsWith(m_dir.path()));
        writeBytes(QDir(bin).filePath(QStringLiteral("kalto.ini")), "[main]\nautoopen=1\n");
        const QString config = QStandardPaths::writableLocation(QStandardPaths::AppConfigLocation);
        QCOMPARE(SettingsIni::locate(bin), QDir(config).filePath(QStringLiteral("kalto.ini")));
        // Not installed: the file beside the program stays.
        QVERIFY(QDir(datafiles::installedDataFolder(bin)).removeRecursively());
        // Only the data folder has changed since the first call, so its absence alone brings the
        // answer back to the file beside the program.
        QCOMPARE(SettingsIni::locate(bin), QDir(bin).filePath(QStringLiteral("kalto.ini")));
    }

    // A settings file that cannot be written is still the one that is read.
    void readOnlyFileBesideTheProgramIsRead()
    {
        writeFile("[main]\nautoopen=1\n");
        QVERIFY(::chmod(QFile::encodeName(iniPath()).constData(), 0444) == 0);
        // A folder the user cannot write: root can write every folder, so it
        // asks as another user.
        const QByteArray folder = QFile::encodeName(m_dir.path());
        // A configuration folder that could take the file instead.
        QTemporaryDir config;
        ::chmod(QFile::encodeName(config.path()).constData(), 0777);
        // qgetenv() returns an empty array both for an unset variable and for an empty one, so
        // whether it was set is kept separately.
        const bool hadConfig = qEnvironmentVariableIsSet("XDG_CONFIG_HOME");
        const QByteArray oldConfig = qgetenv("XDG_CONFIG_HOME");
        qputenv("XDG_CONFIG_HOME", QFile::encodeName(config.path()));
        QString located;
        if (::geteuid() == 0) {
            // A QTemporaryDir is open to its owner alone. Mode 0755 lets the other user enter and
            // read, but not write.
            QVERIFY(::chmod(folder.constData(), 0755) == 0);
            // The real and effective ids become those of an ordinary user, while the saved id
            // stays 0; without that the switch back below would be refused.
            QVERIFY(::setresuid(65534, 65534, 0) == 0);
            located = SettingsIni::locate(m_dir.path());
            QVERIFY(::setresuid(0, 0, 0) == 0);
        } else {
            // An ordinary user owns the folder, so its own write permission has to be taken away.
            QVERIFY(::chmod(folder.constData(), 0555) == 0);
            located = SettingsIni::locate(m_dir.path());
        }
        ::chmod(folder.constData(), 0700);
        if (hadConfig)
            qputenv("XDG_CONFIG_HOME", oldConfig);
        else
            qunsetenv("XDG_CONFIG_HOME");
        // Compared only now, after the user id, the folder mode and the environment are restored:
        // a failing QCOMPARE returns at once and would leave them changed for the following tests.
        QCOMPARE(located, iniPath());
        SettingsIni ini(located);
        QCOMPARE(ini.readBool(QStringLiteral("main"), QStringLiteral("autoopen"), false), true);
        // The folder is writable again, so a new file could be renamed over this one, and root
        // could even open it for writing. The store has to respect the 0444 mode of the file
        // itself.
        QVERIFY(!ini.writeBool(QStringLiteral("main"), QStringLiteral("panel"), true));
        QCOMPARE(ini.errorText(), QString::fromUtf8("Přístup odepřen."));
        QCOMPARE(fileBytes(), QByteArray("[main]\nautoopen=1\n"));
        QFile::setPermissions(iniPath(), QFile::ReadOwner | QFile::WriteOwner);
    }

    void failedWriteIsReported()
    {
        // None of the parent folders exist. The store can still be made, and the failure comes
        // from the write, as false with an error text.
        SettingsIni ini(m_dir.filePath(QStringLiteral("no/such/folder/kalto.ini")));
        QVERIFY(!ini.writeBool(QStringLiteral("main"), QStringLiteral("panel"), true));
        QVERIFY(!ini.errorText().isEmpty());
    }
};

// No window system is needed, but an application object is: the configuration folder's path
// contains the application name.
QTEST_GUILESS_MAIN(TestSettingsIni)
#include "tst_settingsini.moc"
