/*
 * Gives an SQLite connection Unicode-aware case handling once Register has run on it: a NOCASE
 * collation, like() with two or three arguments, and upper() and lower(), each replacing the
 * function or collation of the same name. Text arrives as UTF-8 bytes. NextCodePoint decodes it
 * one character at a time and FoldLower lowercases each code point, and Compare and LikeMatches
 * both work on those folded values, so sorting, equality and pattern matching agree. Bytes that
 * are not valid UTF-8 become values above every code point, so they still compare consistently
 * instead of stopping the scan.
 */
#include "SqliteCase.h"

#include <QChar>
#include <QList>
#include <QString>

#include <sqlite3.h>

#include <string>

namespace {

// A byte that starts no valid UTF-8 character reads as a value above every code point.
constexpr char32_t kBadByteBase = 0x110000;

// Decodes the character at `at` and moves past it.
char32_t NextCodePoint(const unsigned char* text, int length, int& at) {
    const unsigned char lead = text[at];
    if (lead < 0x80) {
        ++at;
        return lead;
    }
    int extra = 0;
    char32_t value = 0;
    // Lead bytes 110xxxxx, 1110xxxx and 11110xxx announce one, two or three continuation bytes,
    // and the lead's low bits start the value.
    if ((lead & 0xE0) == 0xC0) {
        extra = 1;
        value = lead & 0x1F;
    } else if ((lead & 0xF0) == 0xE0) {
        extra = 2;
        value = lead & 0x0F;
    } else if ((lead & 0xF8) == 0xF0) {
        extra = 3;
        value = lead & 0x07;
    } else {
        // A stray continuation byte, or a lead from 0xF8 to 0xFF, advances one byte only, so the
        // next byte is decoded afresh.
        ++at;
        return kBadByteBase + lead;
    }
    // The last continuation byte sits at at + extra, which must be below length; lead E2 at index
    // 4 of a 6-byte string needs index 6 and fails.
    if (at + extra >= length) {
        ++at;
        return kBadByteBase + lead;
    }
    for (int i = 1; i <= extra; ++i) {
        const unsigned char next = text[at + i];
        if ((next & 0xC0) != 0x80) {
            ++at;
            return kBadByteBase + lead;
        }
        // Each continuation byte adds six bits, so C3 A9 gives (0x03 << 6) | 0x29 = 0xE9.
        value = (value << 6) | (next & 0x3F);
    }
    at += extra + 1;
    return value;
}

char32_t FoldLower(char32_t c) {
    if (c < 0x80) {
        return (c >= 'A' && c <= 'Z') ? c + 32 : c;
    }
    // Bad-byte values pass through unfolded, so they never collide with a real character.
    return c < kBadByteBase ? QChar::toLower(c) : c;
}

std::u32string Folded(const unsigned char* text, int length, char32_t (*fold)(char32_t)) {
    std::u32string folded;
    // No string decodes to more code points than it has bytes, so this one reservation is enough.
    folded.reserve(static_cast<size_t>(length));
    for (int at = 0; at < length;) {
        folded.push_back(fold(NextCodePoint(text, length, at)));
    }
    return folded;
}

// LIKE: % any run of characters, _ one character, both compared folded; the character
// after `escape` (when there is one) stands for itself.
bool LikeMatches(const std::u32string& pattern, const std::u32string& text, char32_t escape,
                 bool hasEscape) {
    // starP and starT remember the last % and where in the text it began; on a mismatch the %
    // absorbs one more character and matching resumes right after it.
    size_t p = 0;
    size_t t = 0;
    size_t starP = std::u32string::npos;
    size_t starT = 0;
    while (t < text.size()) {
        if (p < pattern.size() && pattern[p] == U'%' && !(hasEscape && pattern[p] == escape)) {
            starP = p++;
            starT = t;
            continue;
        }
        if (p < pattern.size()) {
            char32_t wanted = pattern[p];
            size_t width = 1;
            bool literal = false;
            // An escape as the final pattern character has nothing to escape, so it is compared as
            // itself.
            if (hasEscape && wanted == escape && p + 1 < pattern.size()) {
                wanted = pattern[p + 1];
                width = 2;
                literal = true;
            }
            if ((!literal && wanted == U'_') || wanted == text[t]) {
                p += width;
                ++t;
                continue;
            }
        }
        // Pattern a%c against abc: a matches, % records starT 1, c fails against b, so t moves to
        // 2 and c then matches c.
        if (starP == std::u32string::npos) {
            return false;
        }
        p = starP + 1;
        t = ++starT;
    }
    // Trailing % signs match the empty rest of the text.
    while (p < pattern.size() && pattern[p] == U'%' && !(hasEscape && pattern[p] == escape)) {
        ++p;
    }
    return p == pattern.size();
}

const unsigned char* Text(sqlite3_value* value, int& length) {
    const unsigned char* text = sqlite3_value_text(value);
    length = sqlite3_value_bytes(value);
    return text;
}

void Like(sqlite3_context* context, int argc, sqlite3_value** argv) {
    // Any NULL argument yields NULL, as SQL LIKE does.
    for (int i = 0; i < argc; ++i) {
        if (sqlite3_value_type(argv[i]) == SQLITE_NULL) {
            sqlite3_result_null(context);
            return;
        }
    }
    char32_t escape = 0;
    bool hasEscape = false;
    if (argc == 3) {
        int length = 0;
        const unsigned char* text = Text(argv[2], length);
        // The identity fold only counts the escape's characters, so a multi-byte escape still
        // counts as one.
        const std::u32string chars = Folded(text, length, [](char32_t c) { return c; });
        if (chars.size() > 1) {
            sqlite3_result_error(context, "ESCAPE expression must be a single character", -1);
            return;
        }
        // An empty ESCAPE names no escape character, as on PostgreSQL.
        hasEscape = chars.size() == 1;
        // The escape is folded like the pattern so that it can be found in the folded pattern.
        escape = hasEscape ? FoldLower(chars[0]) : 0;
    }
    int patternLength = 0;
    int textLength = 0;
    // SQLite passes the pattern first: X LIKE Y arrives as like(Y, X).
    const unsigned char* pattern = Text(argv[0], patternLength);
    const unsigned char* text = Text(argv[1], textLength);
    // A null pointer for a non-NULL value means SQLite could not convert it, which is reported as
    // out of memory.
    if (!pattern || !text) {
        sqlite3_result_error_nomem(context);
        return;
    }
    sqlite3_result_int(context, LikeMatches(Folded(pattern, patternLength, FoldLower),
                                            Folded(text, textLength, FoldLower), escape, hasEscape)
                                    ? 1
                                    : 0);
}

template <bool upper>
void ChangeCase(sqlite3_context* context, int, sqlite3_value** argv) {
    if (sqlite3_value_type(argv[0]) == SQLITE_NULL) {
        sqlite3_result_null(context);
        return;
    }
    int length = 0;
    const unsigned char* text = Text(argv[0], length);
    if (!text) {
        sqlite3_result_error_nomem(context);
        return;
    }
    // One code point to one: the simple mappings, as PostgreSQL's upper() and lower().
    QList<uint> points = QString::fromUtf8(reinterpret_cast<const char*>(text), length).toUcs4();
    for (uint& point : points) {
        point = upper ? QChar::toUpper(point) : QChar::toLower(point);
    }
    const QByteArray changed =
        QString::fromUcs4(reinterpret_cast<const char32_t*>(points.constData()), points.size())
            .toUtf8();
    // SQLITE_TRANSIENT makes SQLite copy the bytes, which is needed because changed is freed on
    // return.
    sqlite3_result_text(context, changed.constData(), static_cast<int>(changed.size()),
                        SQLITE_TRANSIENT);
}

// Adapts Compare to SQLite's collation callback; the leading void* is the unused user data.
int NoCase(void*, int aLength, const void* a, int bLength, const void* b) {
    return SqliteCase::Compare(static_cast<const char*>(a), aLength, static_cast<const char*>(b),
                               bLength);
}

}  // namespace

namespace SqliteCase {

int Compare(const char* a, int aLength, const char* b, int bLength) {
    const auto* x = reinterpret_cast<const unsigned char*>(a);
    const auto* y = reinterpret_cast<const unsigned char*>(b);
    int i = 0;
    int j = 0;
    // Lengths are in bytes, and each side advances by its own character widths, so a two-byte é
    // equals a two-byte É after folding.
    while (i < aLength && j < bLength) {
        const char32_t cx = FoldLower(NextCodePoint(x, aLength, i));
        const char32_t cy = FoldLower(NextCodePoint(y, bLength, j));
        if (cx != cy) {
            return cx < cy ? -1 : 1;
        }
    }
    // When one string is a folded prefix of the other, the shorter sorts first, so abc comes
    // before ABCD.
    if (i < aLength) {
        return 1;
    }
    return j < bLength ? -1 : 0;
}

bool Register(sqlite3* db) {
    // SQLITE_DETERMINISTIC lets SQLite reuse results and allows these functions in index
    // expressions.
    constexpr int flags = SQLITE_UTF8 | SQLITE_DETERMINISTIC | SQLITE_INNOCUOUS;
    // Registration stops at the first failure and returns false; whatever was registered before it
    // stays on the connection.
    return sqlite3_create_collation_v2(db, "NOCASE", SQLITE_UTF8, nullptr, &NoCase, nullptr) ==
               SQLITE_OK &&
           sqlite3_create_function_v2(db, "like", 2, flags, nullptr, &Like, nullptr, nullptr,
                                      nullptr) == SQLITE_OK &&
           sqlite3_create_function_v2(db, "like", 3, flags, nullptr, &Like, nullptr, nullptr,
                                      nullptr) == SQLITE_OK &&
           sqlite3_create_function_v2(db, "upper", 1, flags, nullptr, &ChangeCase<true>, nullptr,
                                      nullptr, nullptr) == SQLITE_OK &&
           sqlite3_create_function_v2(db, "lower", 1, flags, nullptr, &ChangeCase<false>, nullptr,
                                      nullptr, nullptr) == SQLITE_OK;
}

}  // namespace SqliteCase
