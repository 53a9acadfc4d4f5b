#pragma once

struct sqlite3;

// Letter case on the embedded database as on the plant server. SQLite folds only A-Z:
// its NOCASE collation, LIKE, upper() and lower() leave every other letter as it is, while
// PostgreSQL's citext folds all of them (the database's UTF-8 locale). On one SQLite
// connection this replaces the four with versions that fold every letter by its simple
// Unicode lower (upper) case, code point by code point, as PostgreSQL does: "ÜNÏCÖDÉ"
// equals and is LIKE 'ünïcödé' on both engines.
//
// The replacement NOCASE orders texts of ASCII letters exactly as the built-in one, so an
// index over such texts reads the same under either; indexes over texts with other letters
// are rebuilt in their order once (the schema's REINDEX NOCASE, Schema::Migrate). Returns
// false when SQLite refused a registration.
namespace SqliteCase {

bool Register(sqlite3* db);

// The comparison of the NOCASE replacement over two UTF-8 texts: < 0, 0 or > 0. Bytes that
// are no UTF-8 compare as themselves, after every character.
int Compare(const char* a, int aLength, const char* b, int bLength);

}  // namespace SqliteCase
