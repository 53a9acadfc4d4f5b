#pragma once

#include "FaultSupport.h"
#include "Printers.h"
#include "PrintingTestSupport.h"
#include "ScreenTest.h"
#include "Session.h"
#include "frmPrintMain.h"
#include "frmPrintParms.h"

#include <QLineEdit>
#include <QSize>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QTemporaryDir>

#include <functional>
#include <memory>

// The board over the demo plant at station PACK1, printing with the dispatcher found beside
// the program (the real one unless a test puts a stand-in there) into a PDF folder.
class FaultScreenTest : public DemoPlantScreenTest {
protected:
    // The demo plant's released grade stage JTI-C2L-11 (cases 5001-5020 exist already) and
    // the range the tests print, which no demo case uses.
    static constexpr int kStage = 5;
    static constexpr int kFirstCase = 900001;

    void Arrange() override {
        Session::instance().StationID =
            db->Scalar(QStringLiteral("SELECT StationID FROM station WHERE StationCode = 'PACK1'"))
                .toInt();
        Printers::setTestPrinters({QStringLiteral("PDF Folder")}, QStringLiteral("PDF Folder"));
        m_pdfFolderEnv = std::make_unique<ScopedEnv>("QUILLON_PDF_DIR", m_pdfFolder.path());
        m_service = std::make_unique<TestLabelDataSource>(*db, QStringLiteral("tolvane_faults"));
        Session::instance().LabelDataSource = m_service->Name();
    }
    void TearDown() override {
        DemoPlantScreenTest::TearDown();
        m_service.reset();
        m_pdfFolderEnv.reset();
    }

    static frmPrintMain& Board() { return Open<frmPrintMain>(QSize(900, 640)); }

    // Opens the print screen of the stage from the board, as a double-click on its grade
    // does, and hands it to `act` (the board comes back when it closes).
    static void OnPrintScreen(frmPrintMain& board, const std::function<void(frmPrintParms&)>& act) {
        OnModal<frmPrintParms>([&](frmPrintParms& screen) {
            act(screen);
            Click(&screen, "cmdClose");
        });
        ScreenParms parms;
        parms.Id1 = kStage;
        parms.Text1 = QStringLiteral("RESTRICTED");
        board.OpenScreen<frmPrintParms>(parms, frmPrintMain::AfterScreen::RestoreRunAndGrade);
    }

    // Print with the range typed: `howMany` cases from kFirstCase.
    static void Print(frmPrintParms& screen, int howMany) {
        Find<QLineEdit>(&screen, "txtStartCase")->clear();
        Type(&screen, "txtStartCase", QString::number(kFirstCase));
        Find<QLineEdit>(&screen, "txtHowMany")->clear();
        Type(&screen, "txtHowMany", QString::number(howMany));
        Click(&screen, "cmdPrint");
    }

    // The cases of the test's range, counted on a connection of the test's own to
    // `database` (the test database when empty).
    int CasesPrinted(const QString& database = QString()) const {
        const QString name = QStringLiteral("fault-count");
        int count = -1;
        {
            QSqlDatabase check = db->Engine() == TestEngine::Sqlite
                                     ? QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), name)
                                     : QSqlDatabase::cloneDatabase(db->Admin(), name);
            if (db->Engine() == TestEngine::Sqlite)
                check.setDatabaseName(database.isEmpty() ? db->Name() : database);
            if (check.open()) {
                QSqlQuery query(check);
                if (query.exec(QStringLiteral("SELECT COUNT(*), COUNT(DISTINCT ContainerNumber) "
                                              "FROM container WHERE ContainerNumber >= %1")
                                   .arg(kFirstCase)) &&
                    query.next()) {
                    count = query.value(0).toInt();
                    EXPECT_EQ(query.value(1).toInt(), count) << "a case number twice";
                }
            }
        }
        QSqlDatabase::removeDatabase(name);
        return count;
    }

    QStringList Pdfs() const { return FilesIn(m_pdfFolder.path()); }

    DispatcherInPlace m_dispatcher;
    QTemporaryDir m_pdfFolder;
    std::unique_ptr<ScopedEnv> m_pdfFolderEnv;
    std::unique_ptr<TestLabelDataSource> m_service;
};
