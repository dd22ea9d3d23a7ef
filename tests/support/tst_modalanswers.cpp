// The answers to modal windows that the window tests rely on: a check that
// fails inside a handler must end that test, and only that test. The failing
// tests run in a child process of this same program, whose output is read.

#include "tests/support/modal.h"

#include <QApplication>
#include <QProcess>
#include <QTest>

namespace {

constexpr char kChildMode[] = "KALTO_MODAL_ANSWERS_CHILD";

int ask(const QString &text)
{
    QMessageBox box(QMessageBox::Question, QStringLiteral("Kalto"), text,
                    QMessageBox::Yes | QMessageBox::No);
    return box.exec();
}

} // namespace

// Run in the child only: each test fails on purpose.
class FailingHandlers : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void aCheckFailsInTheFirstHandler()
    {
        ModalAnswers answers;
        answers.then([](QWidget *) { QFAIL("planted failure"); });
        answers.thenMessage(QMessageBox::Yes);
        ask(QStringLiteral("first?"));
        // Out of step now: the second question is no longer the one meant.
        if (ask(QStringLiteral("second?")) == QMessageBox::Yes)
            qFatal("a handler ran after the one that failed");
        QVERIFY(answers.done());
        qFatal("the test went on after its handler failed");
    }
    void theNextTestRuns()
    {
        ModalAnswers answers;
        answers.thenMessage(QMessageBox::No);
        QCOMPARE(ask(QStringLiteral("third?")), int(QMessageBox::No));
        QVERIFY(answers.done());
    }
};

class TestModalAnswers : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void aFailedHandlerEndsItsTestOnly()
    {
        QProcess child;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QString::fromLatin1(kChildMode), QStringLiteral("1"));
        child.setProcessEnvironment(env);
        child.setProcessChannelMode(QProcess::MergedChannels);
        child.start(QCoreApplication::applicationFilePath(), {});
        QVERIFY(child.waitForFinished(60000));
        const QString output = QString::fromUtf8(child.readAll());
        QCOMPARE(child.exitStatus(), QProcess::NormalExit);
        QVERIFY2(child.exitCode() == 1, qPrintable(output)); // one test failed
        QVERIFY2(output.contains(QStringLiteral("planted failure")), qPrintable(output));
        QVERIFY2(output.contains(QStringLiteral("PASS   : FailingHandlers::theNextTestRuns()")),
                 qPrintable(output));
    }
};

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    if (qEnvironmentVariableIsSet(kChildMode)) {
        FailingHandlers failing;
        return QTest::qExec(&failing, argc, argv);
    }
    TestModalAnswers test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_modalanswers.moc"
