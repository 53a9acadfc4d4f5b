/*
 * Cuts a scanner's bytes into scans: Take passes each byte through Unmark while parity marking is
 * on, then to Append, and gathers what the piece completed. The state stays in the members between
 * calls, so a CR LF, a parity mark or an overlong scan split across pieces comes out as if it had
 * come in one piece; Reset clears it.
 */
#include "ScanFraming.h"

#include "ScanText.h"

ScanFraming::Taken ScanFraming::Take(const QByteArray& bytes) {
    Taken taken;
    for (char byte : bytes) {
        if (!m_parityMarked || Unmark(byte, taken))
            Append(byte, taken);
    }
    return taken;
}

void ScanFraming::Reset() {
    m_scan.clear();
    m_discarding = false;
    m_discardedCr = false;
    m_parityMarked = false;
    m_markState = 0;
}

bool ScanFraming::Unmark(char& byte, Taken& taken) {
    const auto u = static_cast<unsigned char>(byte);
    if (m_markState == 0 && u == 0xFF) {
        m_markState = 1;
        return false;
    }
    if (m_markState == 1) {
        m_markState = 0;
        if (u == 0x00) {
            m_markState = 2;
            return false;
        }
        return true;  // 0xFF 0xFF: one real 0xFF
    }
    if (m_markState == 2) {
        m_markState = 0;  // the byte received with a parity error
        ++taken.parityErrors;
        byte = '?';
    }
    return true;
}

void ScanFraming::Append(char byte, Taken& taken) {
    if (m_discarding) {
        if (byte == '\n' && m_discardedCr)
            m_discarding = false;
        m_discardedCr = byte == '\r';
        return;
    }
    if (byte == '\n' && m_scan.endsWith('\r')) {
        m_scan.chop(1);
        taken.scans << ScanTextFromBytes(m_scan);
        m_scan.clear();
        return;
    }
    m_scan.append(byte);
    // Room for the scan and the CR of its CR LF.
    const qsizetype size = m_scan.size();
    // With MaxScanLength 4096, a 4097th byte is kept only when it is a CR, which a following LF
    // then ends; any other 4097th byte, or a 4098th, starts the discard.
    if (size > MaxScanLength + 1 || (size == MaxScanLength + 1 && byte != '\r')) {
        m_scan.clear();
        m_discarding = true;
        m_discardedCr = byte == '\r';
        ++taken.discarded;
    }
}
