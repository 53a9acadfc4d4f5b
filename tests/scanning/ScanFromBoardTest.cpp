// "&Scan Test" on the run board, with the station's scanner at the far end of a real
// pseudo-terminal: what the operator scans reaches the open, modal scan screen through the
// board's port.
#include <gtest/gtest.h>

#include "CaseScanLog.h"
#include "MultiColumnList.h"
#include "PlantFixture.h"
#include "PseudoScanner.h"
#include "ScannerPort.h"
#include "ScreenTest.h"
#include "Session.h"
#include "frmPrintMain.h"
#include "frmPrizingLabelTest.h"

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTimer>

namespace {

const QString kSample = QStringLiteral("RBH          80310012150009041");

class ScanFromBoardTest : public ScreenTest {
protected:
    // The sample barcode's grade and a released run on the board; this station's scanner
    // on COM1.
    void Arrange() override {
        PlantFixture plant{*db};
        const int rbh = plant.Company("RBH", "Rothbury Hall");
        const int profile = plant.Profile(92.91, 2.5, 90.41, plant.Uom("KG"));
        const int grade = plant.Grade("RBH-803-10", rbh, 2010, "RBH", "803");
        plant.Assign(grade, profile, "Y");
        plant.Run("RL", 1);
        plant.Run("RL", 2);
        m_scanner.UseAsScanner();
        AddUser("scanner");
        LogIn("scanner");
    }

    void AddStation(const QString& port) {
        Session::instance().StationID = db->Insert(
            "station", "StationID", "StationCode, ScannerPort", {QStringLiteral("PACK1"), port});
    }

    frmPrintMain& Board() {
        frmPrintMain& board = Open<frmPrintMain>(QSize(900, 640));
        m_scanner.WatchPort([&board] { return board.Scanner().BytesReceived(); });
        return board;
    }

    static QString Result(frmPrizingLabelTest& screen) {
        return Find<QLabel>(&screen, "lblResults")->text();
    }

    static QStringList Logged() {
        CaseScanLog log;
        log.LoadWhere(QStringLiteral("1 = 1 ORDER BY CaseScanLogId"));
        QStringList rows;
        for (; !log.EndOfSet(); log.MoveNext())
            rows << log.ScannedText() + u'=' + log.ResultText();
        return rows;
    }

    PseudoScanner m_scanner{1};
};

TEST_P(ScanFromBoardTest, ScansReachTheOpenScanScreenThroughTheBoardsPort) {
    AddStation(QStringLiteral("COM1"));
    frmPrintMain& board = Board();
    auto* runs = Find<MultiColumnList>("fplRun");
    ASSERT_EQ(runs->SelectedIndex(), 0);
    bool opened = false;
    OnModal<frmPrizingLabelTest>([&](frmPrizingLabelTest& screen) {
        opened = true;
        EXPECT_FALSE(board.tmrRefresh->isActive());
        EXPECT_TRUE(board.Scanner().IsOpen());
        EXPECT_TRUE(m_scanner.OpenedAsPort());

        m_scanner.Scan(kSample);
        EXPECT_EQ(Result(screen), "Scanned OK!");
        EXPECT_EQ(Find<QLineEdit>(&screen, "txtScanned")->text(), kSample);

        // Two scans in one notification: both verified and logged, the last one shown.
        m_scanner.Send("RBH\r\n" + kSample.toLatin1() + "\r\n");
        EXPECT_EQ(Result(screen), "Scanned OK!");

        // Bytes that are not text: answered and logged, every byte kept.
        m_scanner.Send(
            "RBH\xFF\xFE"
            "        "
            "80310012150009041\r\n");
        EXPECT_EQ(Result(screen), "Please Scan Again!");
        Find<QPushButton>(&screen, "cmdClose")->click();
    });
    Click("cmdScanTest");

    ASSERT_TRUE(opened);
    EXPECT_EQ(Logged(),
              QStringList({kSample + "=Scanned OK!", "RBH=See Scanned Barcode Contents Above",
                           kSample + "=Scanned OK!",
                           QString::fromUtf16(u"RBH\u00FF\u00FE        80310012150009041") +
                               "=Please Scan Again!"}));
    // Closed: the port with it, the timer on again, the run list rebuilt with no run picked.
    EXPECT_FALSE(board.Scanner().IsOpen());
    EXPECT_FALSE(m_scanner.OpenedAsPort());
    EXPECT_EQ(board.Scanner().RegisteredCount(), 0);
    EXPECT_TRUE(board.tmrRefresh->isActive());
    EXPECT_EQ(runs->SelectedIndex(), -1);
    EXPECT_EQ(runs->RowCount(), 2);
    EXPECT_TRUE(MessageBox::shown().isEmpty());
}

TEST_P(ScanFromBoardTest, TheStationDecidesWhetherThePortOpens) {
    struct Case {
        const char* what;
        const char* port;  // nullptr: no station record
        bool opens;
        const char* message;
    };
    const Case cases[] = {
        {"a station with a scanner", "COM1", true, ""},
        {"a station without one", "NONE", false, ""},
        {"a station the database does not know", nullptr, false,
         "This Station Is Not Configured For Scanning!"},
        {"a port beyond COM9", "COM10", false, "Error Initializing Scanner Port COM10"},
    };
    for (const Case& c : cases) {
        MessageBox::clearShown();
        if (c.port)
            AddStation(QString::fromLatin1(c.port));
        else
            Session::instance().StationID = 9999;
        frmPrintMain& board = Board();
        bool open = false;
        QString answer;
        OnModal<frmPrizingLabelTest>([&](frmPrizingLabelTest& screen) {
            open = board.Scanner().IsOpen();
            // Whatever the port, the hidden test button still checks the sample.
            Find<QPushButton>(&screen, "Command1")->click();
            answer = Result(screen);
            screen.close();
        });
        Click("cmdScanTest");
        EXPECT_EQ(open, c.opens) << c.what;
        EXPECT_EQ(answer, "Scanned OK!") << c.what;
        if (*c.message) {
            ASSERT_EQ(MessageBox::shown().size(), 1) << c.what;
            EXPECT_EQ(LastMessage().text, c.message) << c.what;
        } else {
            EXPECT_TRUE(MessageBox::shown().isEmpty()) << c.what;
        }
        EXPECT_FALSE(board.Scanner().IsOpen()) << c.what;
    }
}

TEST_P(ScanFromBoardTest, ClosingTheBoardClosesThePort) {
    AddStation(QStringLiteral("COM1"));
    frmPrintMain& board = Board();
    OnModal<frmPrizingLabelTest>([&](frmPrizingLabelTest&) {
        ASSERT_TRUE(board.Scanner().IsOpen());
        board.close();  // the board goes while the scan screen is open
        EXPECT_FALSE(board.Scanner().IsOpen());
        EXPECT_FALSE(m_scanner.OpenedAsPort());
    });
    Click("cmdScanTest");
    EXPECT_FALSE(board.Scanner().IsOpen());
    EXPECT_FALSE(board.tmrRefresh->isActive());
}

INSTANTIATE_ON_BOTH_ENGINES(ScanFromBoardTest);

}  // namespace
