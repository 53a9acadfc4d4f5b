// The scanner port's framing without a port: bytes in the pieces a port may read them,
// cut into scans.
#include "ScanFraming.h"

#include <gtest/gtest.h>

#include <QByteArray>
#include <QList>
#include <QStringList>

namespace {

QString U(const char16_t* text) {
    return QString::fromUtf16(text);
}

// Exactly MaxScanLength bytes, the longest scan accepted (4,096 in the case labels); one more byte
// before CR LF makes a scan too long.
const QByteArray kLongest(ScanFraming::MaxScanLength, 'L');

// A row shared by all three tables. The fields after scans default to no discard, no parity
// marking and no parity error, so most rows give only what, pieces and scans.
struct Case {
    const char* what;
    QList<QByteArray> pieces;  // as the port read them, one Take each
    QStringList scans;         // every scan they completed, in order
    int discarded = 0;
    bool parityMarked = false;
    int parityErrors = 0;
};

// Each row feeds its pieces to a fresh framing, one Take per piece, and collects every scan each
// Take returns. State carried between Takes lets a CR at the end of one piece pair with an LF at
// the start of the next. It also lets a UTF-8 sequence span two pieces. A CR or LF outside a CR LF
// pair stays in the scan as its symbol character. A byte that is not valid UTF-8 becomes one
// character of its own.
TEST(ScanFraming, CutsWhatArrivesIntoScansAtEachCrLf) {
    const Case cases[] = {
        {"one scan", {"ABC\r\n"}, {"ABC"}},
        {"one scan in two pieces", {"ABC", "123\r\n"}, {"ABC123"}},
        {"CR and LF in two pieces", {"X\r", "\n"}, {"X"}},
        {"CR LF alone in a piece of its own", {"X", "\r", "\n"}, {"X"}},
        {"several scans in one piece", {"A\r\nB\r\nC\r\n"}, {"A", "B", "C"}},
        {"a scan not yet ended waits", {"PART", "IAL\r\nNEXT"}, {"PARTIAL"}},
        {"empty scans", {"\r\n\r\n", "\r", "\n"}, {"", "", ""}},
        {"a lone CR or LF stays in the scan", {"A\rB\nC\r\n"}, {U(u"A\u240DB\u240AC")}},
        {"LF CR is no end", {"A\n\rB\r\n"}, {U(u"A\u240A\u240DB")}},
        {"UTF-8", {"Z\xC3\xBCrich\r\n"}, {U(u"Z\u00FCrich")}},
        {"UTF-8 cut between two pieces", {"Z\xC3", "\xBCrich\r\n"}, {U(u"Z\u00FCrich")}},
        {"bytes that are not UTF-8, one character each",
         {QByteArray("\xFF\xFE"
                     "AB\x80\r\n")},
         {U(u"\u00FF\u00FEAB\u0080")}},
        {"NUL, TAB and DEL shown as their symbols",
         {QByteArray("A\0B\tC\x7F\r\n", 8)},
         {U(u"A\u2400B\u2409C\u2421")}},
        {"nothing", {"", ""}, {}},
    };
    for (const Case& c : cases) {
        ScanFraming framing;
        QStringList scans;
        for (const QByteArray& piece : c.pieces) {
            const ScanFraming::Taken taken = framing.Take(piece);
            scans << taken.scans;
            // Plain input must never report a discard or a parity error in any piece.
            EXPECT_EQ(taken.discarded, 0) << c.what;
            EXPECT_EQ(taken.parityErrors, 0) << c.what;
        }
        EXPECT_EQ(scans, c.scans) << c.what;
    }
}

// A scan of exactly the limit passes; one byte more starts discarding up to the next CR LF. A lone
// LF does not end the discarding. A CR arriving exactly at the limit still ends a valid scan once
// its LF follows. The discard is counted once per overlong scan, however many pieces it spans.
TEST(ScanFraming, AScanLongerThanTheLimitIsDiscardedUpToItsCrLfOnce) {
    const QString longest = QString::fromLatin1(kLongest);
    const Case cases[] = {
        {"4,096 bytes: a scan", {kLongest + "\r\n"}, {longest}},
        {"4,096 bytes in pieces", {kLongest.left(100), kLongest.mid(100), "\r\n"}, {longest}},
        {"4,097 bytes: discarded, the next goes through",
         {kLongest + "X\r\nNEXT\r\n"},
         {"NEXT"},
         1},
        {"4,097 bytes ending in a CR: discarded", {kLongest + "\r\r\nNEXT\r\n"}, {"NEXT"}, 1},
        {"a CR at the limit still ends the scan",
         {kLongest + "\r", "\nNEXT\r\n"},
         {longest, "NEXT"}},
        {"a scanner that never ends its scans: told once",
         {kLongest, kLongest, kLongest + "\r", "\nNEXT\r\n"},
         {"NEXT"},
         1},
        {"a lone LF does not end the discarding", {kLongest + "X\nSTILL\r\nNEXT\r\n"}, {"NEXT"}, 1},
        {"two scans too long: told twice",
         {kLongest + "X\r\n" + kLongest + "Y\r\nNEXT\r\n"},
         {"NEXT"},
         2},
    };
    for (const Case& c : cases) {
        ScanFraming framing;
        QStringList scans;
        int discarded = 0;
        for (const QByteArray& piece : c.pieces) {
            const ScanFraming::Taken taken = framing.Take(piece);
            scans << taken.scans;
            // Summed over all Takes, because an overlong scan spans several pieces and only the
            // total per row is checked.
            discarded += taken.discarded;
        }
        EXPECT_EQ(scans, c.scans) << c.what;
        EXPECT_EQ(discarded, c.discarded) << c.what;
    }
}

// On a port with parity a byte received with a parity error comes after 0xFF 0x00, and a
// real 0xFF comes doubled.
TEST(ScanFraming, ParityMarkedBytesAreReadAsTheyWereSentOrAsAQuestionMark) {
    // With marking on, 0xFF 0x00 before a byte reads as '?' and counts one parity error, and 0xFF
    // 0xFF reads as one 0xFF; either pair may be split across Takes. A marked CR becomes the '?',
    // so the LF after it no longer ends the scan and shows as its symbol. With marking off, the
    // same bytes are plain characters.
    const Case cases[] = {
        {"a parity error", {QByteArray("\xFF\x00Z9\r\n", 6)}, {"?9"}, 0, true, 1},
        {"two in one scan",
         {QByteArray("\xFF\x00"
                     "A\xFF\x00"
                     "B\r\n",
                     8)},
         {"??"},
         0,
         true,
         2},
        {"a real 0xFF",
         {QByteArray("A\xFF\xFF"
                     "B\r\n")},
         {U(u"A\u00FFB")},
         0,
         true,
         0},
        {"a mark cut between pieces",
         {QByteArray("\xFF"), QByteArray("\x00", 1), QByteArray("Z\r\n")},
         {"?"},
         0,
         true,
         1},
        {"a doubled 0xFF cut between pieces",
         {QByteArray("\xFF"), QByteArray("\xFF\r\n")},
         {U(u"\u00FF")},
         0,
         true,
         0},
        {"the CR of CR LF received with a parity error is no end",
         {QByteArray("A\xFF\x00\r\nB\r\n", 8)},
         {U(u"A?\u240AB")},
         0,
         true,
         1},
        {"without marking the same bytes are plain characters",
         {QByteArray("\xFF\x00Z\r\n", 5)},
         {U(u"\u00FF\u2400Z")},
         0,
         false,
         0},
    };
    for (const Case& c : cases) {
        ScanFraming framing;
        // Set before the first Take; only the last row leaves marking off.
        framing.SetParityMarked(c.parityMarked);
        QStringList scans;
        int parityErrors = 0;
        for (const QByteArray& piece : c.pieces) {
            const ScanFraming::Taken taken = framing.Take(piece);
            scans << taken.scans;
            parityErrors += taken.parityErrors;
        }
        EXPECT_EQ(scans, c.scans) << c.what;
        EXPECT_EQ(parityErrors, c.parityErrors) << c.what;
    }
}

// The port closed: what was begun is not glued to what comes after the next open.
TEST(ScanFraming, AResetDropsTheScanBegunTheDiscardingAndTheMarking) {
    ScanFraming framing;
    // "HALF" is left without an end; Reset drops it, so the next scan does not start with it.
    framing.Take("HALF");
    framing.Reset();
    EXPECT_EQ(framing.Take("WHOLE\r\n").scans, QStringList{"WHOLE"});

    // One byte past the limit puts the framing into discarding; without Reset, AFTER would be
    // swallowed up to its CR LF.
    framing.Take(kLongest + "X");
    framing.Reset();
    EXPECT_EQ(framing.Take("AFTER\r\n").scans, QStringList{"AFTER"});

    framing.SetParityMarked(true);
    framing.Take("\xFF");
    framing.Reset();
    // Reset also turned marking off: the stale 0xFF does not pair with the next bytes, and 0xFF
    // 0x00 now reads as two plain characters with no parity error.
    const ScanFraming::Taken taken = framing.Take(QByteArray("\xFF\x00Z\r\n", 5));
    EXPECT_EQ(taken.scans, QStringList{U(u"\u00FF\u2400Z")});
    EXPECT_EQ(taken.parityErrors, 0);
}

}  // namespace
