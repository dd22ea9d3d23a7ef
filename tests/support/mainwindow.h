#pragma once
// The base of tests that drive the main window as a user does: each test gets
// a window on a program folder of its own and a folder for its files, and the
// window goes without questions at the end.

#include "app/tform1.h"
#include "platform/editor.h"

#include <QFile>
#include <QObject>
#include <QTemporaryDir>
#include <QTest>

#include <memory>

class MainWindowTest : public QObject
{
protected:
    // Call from init(). With stateFolder, the window's state (journals,
    // records of saves) goes to a folder of this test's own too.
    void openWindow(bool stateFolder = false)
    {
        if (stateFolder) {
            stateDir = std::make_unique<QTemporaryDir>();
            qputenv("XDG_STATE_HOME", QFile::encodeName(stateDir->path()));
        }
        programDir = std::make_unique<QTemporaryDir>();
        workDir = std::make_unique<QTemporaryDir>();
        form = new TForm1(programDir->path());
        form->show();
        QVERIFY(QTest::qWaitForWindowExposed(form));
    }
    // Call from cleanup(): the changes are forgotten first, so nothing asks.
    void closeWindow()
    {
        for (Editor *e : form->documents()->editors())
            e->setModified(false);
        delete form;
        form = nullptr;
    }

    std::unique_ptr<QTemporaryDir> stateDir, programDir, workDir;
    TForm1 *form = nullptr;
};
