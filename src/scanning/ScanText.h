#pragma once

#include <QByteArray>
#include <QString>

// How the bytes of one scan become the text that is shown, checked and logged.
//
// A scanner sends ASCII, but a misconfigured one, a damaged label or a wrong line speed
// can deliver anything. Nothing a scanner sends is lost or refused on the way in:
// - bytes that are valid UTF-8 are read as UTF-8; a scan that is not valid UTF-8 is read
//   byte for byte as Latin-1 (each byte one character, so the log keeps every byte);
// - control characters (0-31 and DEL) are shown as their visible symbols from the Unicode
//   Control Pictures block (NUL as U+2400, TAB as U+2409, ..., DEL as U+2421), so a NUL
//   byte, which a database text cannot hold, is logged like any other character.
// Such a scan is never a valid barcode: the check answers it like any unreadable label.
QString ScanTextFromBytes(const QByteArray& bytes);

// Control characters of a text shown as their visible symbols (the second rule above).
QString VisibleControls(const QString& text);
