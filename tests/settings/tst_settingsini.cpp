#include "settings/settingsini.h"

#include "platform/textfile.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

class TestSettingsIni : public QObject
{
    Q_OBJECT
    QTemporaryDir m_dir;

    QString iniPath() const { return m_dir.filePath(QStringLiteral("kalto.ini")); }
    void writeFile(const QByteArray &bytes)
    {
        QFile f(iniPath());
        QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(bytes);
    }
    QByteArray fileBytes() const
    {
        QFile f(iniPath());
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }

private Q_SLOTS:
    void init() { QFile::remove(iniPath()); }

    void missingFileReadsDefaults()
    {
        SettingsIni ini(iniPath());
        QCOMPARE(ini.readInteger(QStringLiteral("main"), QStringLiteral("panelsize"), 169), 169);
        QCOMPARE(ini.readBool(QStringLiteral("main"), QStringLiteral("panel"), false), false);
        QCOMPARE(ini.readString(QStringLiteral("main"), QStringLiteral("x")), QString());
        QVERIFY(!QFile::exists(iniPath()));
    }

    void integerValues_data()
    {
        QTest::addColumn<QByteArray>("value");
        QTest::addColumn<int>("expected");
        QTest::newRow("decimal") << QByteArray("206") << 206;
        QTest::newRow("negative") << QByteArray("-3") << -3;
        QTest::newRow("dollar hex") << QByteArray("$A0") << 160;
        QTest::newRow("0x hex") << QByteArray("0x1f") << 31;
        QTest::newRow("leading blanks") << QByteArray("   7") << 7;
        QTest::newRow("empty") << QByteArray("") << 169;
        QTest::newRow("word") << QByteArray("wide") << 169;
        QTest::newRow("out of range") << QByteArray("2147483648") << 169;
    }
    void integerValues()
    {
        QFETCH(QByteArray, value);
        QFETCH(int, expected);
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
        QTest::newRow("hex zero") << QByteArray("$0") << false;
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
        QVERIFY(fileBytes().contains("count=0"));
        // Another store object over the same file sees the write: nothing is cached.
        SettingsIni other(iniPath());
        QVERIFY(other.writeString(QStringLiteral("autofiles"), QStringLiteral("file0"),
                                  QStringLiteral("/a/č.htm")));
        QCOMPARE(ini.readString(QStringLiteral("autofiles"), QStringLiteral("file0")),
                 QStringLiteral("/a/č.htm"));
        QVERIFY(ini.writeBool(QStringLiteral("main"), QStringLiteral("panel"), true));
        QVERIFY(fileBytes().contains("panel=1"));
        QVERIFY(ini.eraseSection(QStringLiteral("autofiles")));
        QVERIFY(!fileBytes().contains("autofiles"));
        QCOMPARE(ini.readInteger(QStringLiteral("autofiles"), QStringLiteral("count"), -1), -1);
        QCOMPARE(ini.readBool(QStringLiteral("main"), QStringLiteral("panel"), false), true);
    }

    void windows1250FileStaysWindows1250()
    {
        if (textfile::decode("\xe8").format.encoding != textfile::Encoding::Windows1250)
            QSKIP("This build's text decoder reads no Windows-1250 yet");
        writeFile("[history]\r\nfile1=C:\\\xe8\x61s.htm\r\n"); // "čas" in Windows-1250
        SettingsIni ini(iniPath());
        QVERIFY(ini.writeInteger(QStringLiteral("history"), QStringLiteral("count"), 1));
        QVERIFY(fileBytes().contains("file1=C:\\\xe8"
                                     "as.htm"));
    }

    void corruptFileStillWorks()
    {
        QByteArray junk(
            "\x00\x01garbage line\n[main\n=x\n[history]\ncount=2000000000\nfile1=/a.htm\n", 64);
        junk += QByteArray(5000, '\0') + "\xff\xfe\n[main]\npanel=1\n";
        writeFile(junk);
        SettingsIni ini(iniPath());
        QElapsedTimer t;
        t.start();
        QCOMPARE(ini.readInteger(QStringLiteral("history"), QStringLiteral("count"), 0),
                 2000000000);
        QCOMPARE(ini.readSection(QStringLiteral("history")).size(), 2);
        QCOMPARE(ini.readBool(QStringLiteral("main"), QStringLiteral("panel"), false), true);
        QVERIFY(ini.writeInteger(QStringLiteral("autofiles"), QStringLiteral("count"), 0));
        QCOMPARE(ini.readInteger(QStringLiteral("autofiles"), QStringLiteral("count"), -1), 0);
        QVERIFY(t.elapsed() < 2000);
    }

    void locatePrefersTheProgramFolder()
    {
        QCOMPARE(SettingsIni::locate(m_dir.path()),
                 QDir(m_dir.path()).filePath(QStringLiteral("kalto.ini")));
    }

    void locateFallsBackToTheUserConfigFolder()
    {
        QStandardPaths::setTestModeEnabled(true);
        // A folder that cannot hold the file (its "folder" is a plain file).
        const QString notAFolder = m_dir.filePath(QStringLiteral("plain"));
        QFile f(notAFolder);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.close();
        const QString config = QStandardPaths::writableLocation(QStandardPaths::AppConfigLocation);
        QCOMPARE(SettingsIni::locate(notAFolder),
                 QDir(config).filePath(QStringLiteral("kalto.ini")));
        SettingsIni ini(SettingsIni::locate(notAFolder));
        QVERIFY(ini.writeBool(QStringLiteral("main"), QStringLiteral("panel"), true));
        QVERIFY(QFile::exists(QDir(config).filePath(QStringLiteral("kalto.ini"))));
        QFile::remove(QDir(config).filePath(QStringLiteral("kalto.ini")));
    }

    void failedWriteIsReported()
    {
        SettingsIni ini(m_dir.filePath(QStringLiteral("no/such/folder/kalto.ini")));
        QVERIFY(!ini.writeBool(QStringLiteral("main"), QStringLiteral("panel"), true));
        QVERIFY(!ini.errorText().isEmpty());
    }
};

QTEST_GUILESS_MAIN(TestSettingsIni)
#include "tst_settingsini.moc"
