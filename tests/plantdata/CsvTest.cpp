/*
 * Tests the CSV reader and writer. ReadBytes wraps raw bytes in an in-memory device and reads them
 * through a per-row callback. It returns either the rows and the detected separator, or the
 * message and line of the CsvError that stopped the read. Table-driven cases check separator
 * detection, field splitting, the line each row starts on and the errors for malformed input. The
 * writer tests read the writer's output back through the same helper and compare fields.
 */
#include "CsvReader.h"
#include "CsvWriter.h"

#include <gtest/gtest.h>

#include <QBuffer>
#include <QFile>
#include <QTemporaryDir>

#include <vector>

namespace {

// What reading a file gave: its rows, or the error it ended with.
struct Reading {
    // Rows delivered before an error stay here, so error cases can count how far reading got.
    QVector<CsvRow> rows;
    char separator = 0;
    QString error;
    // Stays -1 unless a CsvError was caught.
    int errorLine = -1;
};

// The bytes are taken by value so the buffer points at the function's own copy for the whole read.
Reading ReadBytes(QByteArray bytes) {
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::ReadOnly);
    Reading reading;
    CsvReader reader;
    try {
        // Each row is appended as the callback receives it, not after Read returns, so a thrown
        // error keeps the earlier rows.
        reader.Read(buffer, [&reading](const CsvRow& row) { reading.rows.append(row); });
    } catch (const CsvError& error) {
        reading.error = error.message();
        reading.errorLine = error.line();
    }
    // Queried after the try, so the separator is recorded even when reading ended in an error.
    reading.separator = reader.Separator();
    return reading;
}

// Keeps only the field lists, so a whole reading compares with one EXPECT_EQ.
QList<QStringList> Fields(const Reading& reading) {
    QList<QStringList> fields;
    for (const CsvRow& row : reading.rows) {
        fields << row.fields;
    }
    return fields;
}

QList<int> LinesOf(const Reading& reading) {
    QList<int> lines;
    for (const CsvRow& row : reading.rows) {
        lines << row.line;
    }
    return lines;
}

TEST(CsvReader, ReadsFilesAsSpreadsheetsAndEditorsSaveThem) {
    struct Case {
        const char* name;
        QByteArray bytes;
        char separator;
        QList<QStringList> fields;
        QList<int> lines;
    };
    const std::vector<Case> cases = {
        {"commas, LF", "a,b\n1,2\n", ',', {{"a", "b"}, {"1", "2"}}, {1, 2}},
        {"semicolons, CRLF, byte order mark",
         "\xEF\xBB\xBF"
         "a;b\r\n1,5;2\r\n",
         ';',
         {{"a", "b"}, {"1,5", "2"}},
         {1, 2}},
        {"tabs", "a\tb\n1\t2\n", '\t', {{"a", "b"}, {"1", "2"}}, {1, 2}},
        {"quoted separator and doubled quotes",
         "a,b\n\"x,\"\"y\"\"\",2\n",
         ',',
         {{"a", "b"}, {"x,\"y\"", "2"}},
         {1, 2}},
        {"a quoted line break: the next row keeps its own line",
         "a,b\n\"x\ny\",2\n3,4\n",
         ',',
         {{"a", "b"}, {"x\ny", "2"}, {"3", "4"}},
         {1, 2, 4}},
        {"blank lines and rows of empty fields are left out",
         "a,b\n\n,\n   \n1,2\n",
         ',',
         {{"a", "b"}, {"1", "2"}},
         {1, 5}},
        {"no line end after the last row", "a,b\n1,2", ',', {{"a", "b"}, {"1", "2"}}, {1, 2}},
        {"blanks around a field without quotes are dropped, within quotes kept",
         "a,b\n 1 ,\" 2 \"\n",
         ',',
         {{"a", "b"}, {"1", " 2 "}},
         {1, 2}},
        {"the header's separator is the one it holds most of outside quotes",
         "\"a,b\";c;d\n1;2;3\n",
         ';',
         {{"a,b", "c", "d"}, {"1", "2", "3"}},
         {1, 2}},
        {"a header of one column reads as commas", "a\n1\n", ',', {{"a"}, {"1"}}, {1, 2}},
        {"an empty file has no rows", "", ',', {}, {}},
        {"letters of any script", "a\nÄÖÜ ñ 漢字\n", ',', {{"a"}, {"ÄÖÜ ñ 漢字"}}, {1, 2}},
    };
    // SCOPED_TRACE tags any failure with the case's name.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const Reading reading = ReadBytes(c.bytes);
        EXPECT_TRUE(reading.error.isEmpty()) << reading.error.toStdString();
        EXPECT_EQ(reading.separator, c.separator);
        EXPECT_EQ(Fields(reading), c.fields);
        EXPECT_EQ(LinesOf(reading), c.lines);
    }
}

TEST(CsvReader, RefusesWhatIsNotCsvTextAndSaysOnWhichLine) {
    struct Case {
        const char* name;
        QByteArray bytes;
        int line;
        const char* error;
        int rowsBefore;
    };
    // rowsBefore is how many rows reached the callback before the error. The NUL case passes an
    // explicit length of 12, because a literal given alone would end at the NUL. The long-value
    // case exceeds kMaxFieldBytes by 10, and its expected text names 65536 bytes.
    const std::vector<Case> cases = {
        {"a NUL byte", QByteArray("a,b\n1,2\n3,\0\n", 12), 3, "NUL byte", 2},
        {"a quote never closed", "a,b\n1,\"2\n3,4\n", 2, "never closed", 1},
        {"a quote inside a field without quotes", "a,b\n1,2\n3,x\"y\n", 3, "quote inside a value",
         2},
        {"text after a closing quote", "a,b\n\"1\"x,2\n", 2, "after a closing quote", 1},
        {"a value longer than any column",
         "a,b\n1," + QByteArray(CsvReader::kMaxFieldBytes + 10, 'x') + "\n", 2,
         "longer than 65536 bytes", 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const Reading reading = ReadBytes(c.bytes);
        EXPECT_TRUE(reading.error.contains(QString::fromLatin1(c.error)))
            << reading.error.toStdString();
        EXPECT_EQ(reading.errorLine, c.line);
        EXPECT_EQ(reading.rows.size(), c.rowsBefore);
    }
}

TEST(CsvReader, AFieldThatIsNotUtf8IsMarkedWithItsLine) {
    const Reading reading = ReadBytes("a,b\n1,\"x\ny\"\n2,caf\xe9\n");
    ASSERT_EQ(reading.rows.size(), 3);
    EXPECT_EQ(reading.rows[1].notUtf8Field, -1);
    EXPECT_EQ(reading.rows[2].notUtf8Field, 1);
    EXPECT_EQ(reading.rows[2].notUtf8Line, 4);
}

// 100000 "x," pairs plus a final "x" make 100001 fields. fieldCount counts them all, while fields
// holds only kMaxFields of them.
TEST(CsvReader, ARowOfEndlessFieldsIsCountedButNotHeld) {
    QByteArray bytes = "a,b\n";
    for (int i = 0; i < 100000; ++i) {
        bytes += "x,";
    }
    bytes += "x\n";
    const Reading reading = ReadBytes(bytes);
    ASSERT_EQ(reading.rows.size(), 2);
    EXPECT_EQ(reading.rows[1].fieldCount, 100001);
    EXPECT_EQ(reading.rows[1].fields.size(), CsvReader::kMaxFields);
}

TEST(CsvReader, AFileThatCannotBeOpenedIsAnErrorOfLineZero) {
    CsvReader reader;
    try {
        reader.Read(QStringLiteral("/nonexistent/folder/grades.csv"), [](const CsvRow&) {});
        FAIL() << "no error";
    } catch (const CsvError& error) {
        EXPECT_EQ(error.line(), 0);
        EXPECT_TRUE(error.message().startsWith(QStringLiteral("cannot be read")));
    }
}

// The expected bytes show a byte order mark and CRLF line ends. Fields are quoted only if they
// hold a separator, quote, line break, TAB, or a leading or trailing blank. An apostrophe, "&" or
// an empty field stays unquoted. The file is opened only after Commit.
TEST(CsvWriter, WritesWhatTheReaderReadsBackWithQuotesOnlyWhereNeeded) {
    const QList<QStringList> rows = {
        {"Code", "Name", "Note"},
        {"O'N", "O'Neill & Daughters", ""},
        {"K,L", "Said \"hello\"", "two\r\nlines"},
        {" lead", "trail ", "Ränder 100% ;"},
        {"a\tb", "", "x"},
    };
    QTemporaryDir folder;
    const QString path = folder.filePath(QStringLiteral("out.csv"));
    CsvWriter writer(path);
    for (const QStringList& row : rows) {
        writer.WriteRow(row);
    }
    writer.Commit();
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QByteArray bytes = file.readAll();
    EXPECT_TRUE(
        bytes.startsWith("\xEF\xBB\xBF"
                         "Code,Name,Note\r\nO'N,O'Neill & Daughters,\r\n"))
        << bytes.constData();
    EXPECT_TRUE(bytes.contains("\"K,L\",\"Said \"\"hello\"\"\",\"two\r\nlines\"\r\n"));
    EXPECT_TRUE(bytes.contains("\" lead\",\"trail \",\"Ränder 100% ;\"\r\n\"a\tb\",,x\r\n"));
    EXPECT_EQ(Fields(ReadBytes(bytes)), rows);
}

// A header whose one field holds semicolons or TABs is quoted, so a reader does not take
// them for the separator.
TEST(CsvWriter, AFieldWithAnotherSeparatorIsQuotedSoTheHeaderReadsBack) {
    // A quoted "a;b;c" leaves no semicolon outside quotes in the header, so detection falls back
    // to commas.
    for (const QStringList& header : {QStringList{"a;b;c"}, QStringList{"a\tb\tc", "d"}}) {
        const QByteArray bytes = CsvReader::kByteOrderMark + CsvWriter::Line(header) +
                                 CsvWriter::Line(QStringList(header.size(), "1"));
        const Reading reading = ReadBytes(bytes);
        EXPECT_EQ(reading.separator, ',');
        EXPECT_EQ(Fields(reading), QList<QStringList>({header, QStringList(header.size(), "1")}));
    }
}

}  // namespace
