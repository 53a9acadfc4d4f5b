#pragma once

#include <QByteArray>
#include <QStringList>

// What a scanner sends, cut into scans (docs/scanning.md, "From characters to scans"). It
// takes the bytes as they were read, in whatever pieces they came, and gives back every
// scan they completed; it knows no device.
//
// - A scan ends at CR LF; a lone CR or LF stays in it. A scan may come in several pieces,
//   and one piece may hold several scans.
// - A scan is at most MaxScanLength characters. Longer text is discarded up to its CR LF,
//   counted once; the scan after it goes through.
// - Each scan's bytes become text through ScanTextFromBytes (nothing is lost, bytes that
//   are not UTF-8 included).
// - On a port that marks bytes received with a parity error (termios PARMRK: 0xFF 0x00
//   before such a byte, a real 0xFF doubled), such a byte is read as "?" and counted.
class ScanFraming {
public:
    static constexpr int MaxScanLength = 4096;

    // What one piece gave.
    struct Taken {
        QStringList scans;     // the scans it completed, in order
        int parityErrors = 0;  // bytes received with a parity error
        int discarded = 0;     // scans discarded as too long
    };

    Taken Take(const QByteArray& bytes);

    // Whether the bytes come parity-marked (off until set).
    void SetParityMarked(bool marked) { m_parityMarked = marked; }

    // Forgets the scan begun and the marking (the port closed), so nothing of it is glued
    // to the first scan after the next open.
    void Reset();

private:
    // The byte as received: false when it is only part of a parity mark.
    bool Unmark(char& byte, Taken& taken);
    void Append(char byte, Taken& taken);

    QByteArray m_scan;           // the scan not yet ended by CR LF
    bool m_discarding = false;   // skipping a scan that grew too long, up to its CR LF
    bool m_discardedCr = false;  // the last byte skipped was a CR
    bool m_parityMarked = false;
    int m_markState = 0;  // 1: after 0xFF, 2: after 0xFF 0x00
};
