#pragma once

#include "Schema.h"

#include <QString>

// A text value as it stands in a criteria text: between single quotes, every single
// quote inside doubled. The one way a typed or configured text reaches SQL.
QString SqlText(const QString& value);

// The criteria that loads the row with that key: "GradeId = 12". The key in plain decimal.
QString KeyCriteria(const QString& column, int key);

// Refuses (throws RecordError) a criteria text that could do more than select rows, or
// that the two engines would read differently: a statement separator or a comment outside
// the string literals, an unterminated literal, a prefixed literal (E'..', U&'..'), dollar
// quoting, quoted identifiers, parameter markers, a NUL character, a number not written in
// plain decimal (0x1F, 1_000, 12abc), SQLite's JSON operators (-> and ->>), and a call of
// any function but the few known ones
// (abs, coalesce, count, length, lower, max, min, nullif, substr, upper, udfuserdefstring):
// no criteria may change the session's settings (set_config) or do anything but read.
// Runs before any engine sees the text.
void CheckCriteria(const QString& criteria);

// Whether a criteria text may call the function `name` (letter case ignored).
bool IsKnownCriteriaFunction(const QString& name);

// The same for a whole query of the label dispatcher, which may call any function: its
// connection only reads and its query runs against a time-out (docs/quillon.md).
void CheckQueryText(const QString& query);

// A checked criteria text as the engine must see it to give the same rows on both: on
// PostgreSQL every LIKE with a literal pattern gets ESCAPE '' (PostgreSQL would otherwise
// read a backslash in the pattern as an escape, SQLite does not).
QString AdaptCriteria(const QString& criteria, SqlEngine engine);
