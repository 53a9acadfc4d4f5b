#pragma once

#include "EngineTest.h"
#include "FormServices.h"
#include "MessageBox.h"
#include "ModalRunner.h"

#include <gtest/gtest.h>

#include <QDialog>
#include <QSize>
#include <QString>
#include <QStringList>
#include <QWidget>

#include <functional>
#include <memory>

class MultiColumnList;
class User;

// Puts back everything a screen reads from outside itself, as a freshly started program
// has it: every seam the program links (SeamRegistry::ResetAll: each seam registered its
// own reset), then the Session and the local settings file (removed), which are the
// program's own state rather than seams.
void ResetScreenState();

// A screen test: a fresh database on the engine of the parameter (EngineTest; instantiate
// with INSTANTIATE_ON_BOTH_ENGINES or INSTANTIATE_ON_SQLITE), ResetScreenState before and
// after each test, message boxes in test mode during it. The screen under test is opened
// with Open<frmX>() and deleted before the database closes.
//
// The helpers act as the operator does: controls are found by object name, buttons and
// rows are clicked with the mouse, text is typed key by key. A message box is answered
// from the queue (AnswerNext) and read back (LastMessage, MessageBox::shown()); a modal
// screen opened on the way is handed to the function given to OnModal.
class ScreenTest : public EngineTest {
public:
    // --- The screen under test -------------------------------------------------------
    // Makes a new S (the screen opened before is deleted), resizes it when a size is
    // given, shows it and waits until it is on the screen.
    template <class S>
    static S& Open(QSize size = QSize()) {
        auto screen = std::make_unique<S>();
        S& opened = *screen;
        Show(std::move(screen), size);
        return opened;
    }
    // The same for a screen that reads its parameters when it loads: `parms` goes into
    // entry 0 of the screen parameter table first, as its opener puts them.
    template <class S>
    static S& Open(const ScreenParms& parms, QSize size = QSize()) {
        PutScreenParms(parms, 0);
        return Open<S>(size);
    }
    // What a screen left in entry 0 of the screen parameter table: its answer.
    static ScreenParms Answer();
    // The screen Open made, when it is an S (else null).
    template <class S = QWidget>
    static S* Opened() {
        return qobject_cast<S*>(OpenScreen());
    }
    // Makes the window the active one and waits for it (focus and Tab-order tests).
    [[nodiscard]] static bool Activate(QWidget* window);

    // --- Controls by object name -----------------------------------------------------
    // The control named `name` in `screen` (or in the opened screen). A missing control
    // fails the test and ends it.
    template <class T>
    static T* Find(QWidget* screen, const char* name) {
        T* control = screen ? screen->findChild<T*>(QString::fromLatin1(name)) : nullptr;
        if (!control)
            ControlMissing(screen, name, T::staticMetaObject.className());
        return control;
    }
    template <class T>
    static T* Find(const char* name) {
        return Find<T>(OpenScreen(), name);
    }

    // A mouse click on the named button (push, radio or check button).
    static void Click(QWidget* screen, const char* button);
    static void Click(const char* button);
    // The text typed key by key into the named box, where its caret is.
    static void Type(QWidget* screen, const char* box, const QString& text);
    static void Type(const char* box, const QString& text);

    // A mouse click / double-click on a row of a multi-column list, scrolled into view.
    static void ClickRow(MultiColumnList* list, int row);
    static void DoubleClickRow(MultiColumnList* list, int row);
    // The texts of one column, row by row.
    static QStringList Column(MultiColumnList* list, int column);

    // --- Message boxes and modal screens ---------------------------------------------
    // The answer of the next message box shown (answers queue up; a box with none queued
    // takes its default button).
    static void AnswerNext(MsgAnswer answer);
    // The last message box shown; fails the test when none was.
    static ShownMessage LastMessage();
    // Every modal screen opened from now on (ModalRunner) is handed to `act`, which must
    // close it (a screen left open is closed as by its window's close control). A modal
    // screen that is not a D fails the test.
    template <class D>
    static void OnModal(std::function<void(D&)> act) {
        ModalRunner::setTestHandler([act = std::move(act)](QDialog& dialog) {
            auto* screen = qobject_cast<D*>(&dialog);
            ASSERT_NE(screen, nullptr)
                << "a " << dialog.metaObject()->className() << " opened instead of a "
                << D::staticMetaObject.className();
            act(*screen);
        });
    }

    // --- Users -----------------------------------------------------------------------
    // Adds an active application user holding the named rights (a right the database does
    // not know yet is added to it); `administrator` is the AdministratorFlag text. Returns
    // the UserId. A user record only: the database login stays the test's administrator.
    int AddUser(const QString& name, const QStringList& rights = {},
                const QString& administrator = QStringLiteral("N")) const;
    // Loads the application user of that name into the Session as the logged-in user, as
    // a good login leaves it. A missing user fails the test.
    static User& LogIn(const QString& name);

    // Beeps since the test began.
    int Beeps() const;

protected:
    // What every test of a fixture needs (rows, settings, seam values), arranged once the
    // database is open and the state reset; not called when the test is skipped.
    virtual void Arrange() {}

    void SetUp() override;
    void TearDown() override;

    bool m_withDemoPlant = false;

private:
    static void Show(std::unique_ptr<QWidget> screen, QSize size);
    static QWidget* OpenScreen();
    [[noreturn]] static void ControlMissing(const QWidget* screen, const char* name,
                                            const char* type);

    int m_beepsAtStart = 0;
};

// A screen test over the demo plant (src/admin/DemoPlant.h, docs/admin.md): its grades,
// runs, cases, stations and users, with the label folder of the source tree and the test
// database as label data source. On SQLite the demo logins can connect too; on
// PostgreSQL they are no roles (roles belong to the whole server the tests share).
class DemoPlantScreenTest : public ScreenTest {
protected:
    DemoPlantScreenTest() { m_withDemoPlant = true; }
};
