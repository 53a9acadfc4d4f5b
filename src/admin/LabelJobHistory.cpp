/*
 * Turns command options into a Filter and writes the label job log as CSV. ReadFilter checks the
 * --grade, --case and --since values. WriteCsv then builds a WHERE clause from whichever filter
 * fields are set, binds their values as parameters, and writes a header line followed by one
 * CRLF-ended line per job, newest first. Each line goes through CsvLine for quoting, after Stamp
 * and CaseNumber have normalised the time and case columns.
 */
#include "LabelJobHistory.h"

#include "AdminError.h"
#include "Database.h"

#include <QSqlQuery>
#include <QVariant>

#include <algorithm>

namespace LabelJobHistory {
namespace {

const QString GradeOption = QStringLiteral("--grade");
const QString CaseOption = QStringLiteral("--case");
const QString SinceOption = QStringLiteral("--since");

// Upper bound accepted for --case.
constexpr int MaxCaseNumber = 999999;

// Same order as the columns of the SELECT in WriteCsv and the fields of each line; a change to one
// must be made to all three.
const QStringList Headings = {
    QStringLiteral("Started"), QStringLiteral("Ended"),      QStringLiteral("Station"),
    QStringLiteral("Login"),   QStringLiteral("Printer"),    QStringLiteral("Kind"),
    QStringLiteral("Grade"),   QStringLiteral("First Case"), QStringLiteral("Last Case"),
    QStringLiteral("Copies"),  QStringLiteral("Labels"),     QStringLiteral("Printed Before"),
    QStringLiteral("Result"),  QStringLiteral("Reason"),     QStringLiteral("Format"),
    QStringLiteral("PDF File")};

// A time as the log holds it (SQLite: "yyyy-MM-dd HH:mm:ss" text), to the second.
QString Stamp(const QVariant& value) {
    // A QDateTime from the driver is taken as it is. Text has its space replaced by 'T' so that it
    // matches the ISO form Qt::ISODate parses.
    const QDateTime stamp =
        value.typeId() == QMetaType::QDateTime
            ? value.toDateTime()
            : QDateTime::fromString(value.toString().replace(u' ', u'T'), Qt::ISODate);
    // A null or unparsable value gives an empty field rather than partial text.
    return stamp.isValid() ? stamp.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")) : QString();
}

// A case number of a job without a case range (a stem list, a test label) is left empty.
QString CaseNumber(const QVariant& value) {
    // toInt also gives 0 for a null, so both print as an empty field: 0 gives "", 42 gives "42".
    return value.toInt() == 0 ? QString() : value.toString();
}

// Inner blanks need no quotes ("a b" stays plain), but " a" is quoted so that a reader which trims
// fields keeps the blank.
bool NeedsQuotes(const QString& field) {
    const bool special = std::any_of(field.cbegin(), field.cend(), [](QChar c) {
        return c == u',' || c == u'"' || c == u'\n' || c == u'\r';
    });
    return special || (!field.isEmpty() && (field.front().isSpace() || field.back().isSpace()));
}

// Makes an unknown code an error instead of a CSV with only the header line.
void CheckGrade(QSqlDatabase db, const QString& code) {
    QSqlQuery grades =
        Database::Execute(db, QStringLiteral("SELECT COUNT(*) FROM grade WHERE GradeCode = ?"),
                          {code}, QStringLiteral("The grades cannot be read"));
    if (!grades.next() || grades.value(0).toInt() == 0) {
        throw TolvaneError(QStringLiteral("No grade has the code %1.").arg(code));
    }
}

}  // namespace

QStringList Options() {
    return {GradeOption, CaseOption, SinceOption};
}

// An option that is absent leaves its field unset, so that field narrows nothing.
Filter ReadFilter(const QMap<QString, QString>& values) {
    Filter filter;
    if (values.contains(GradeOption)) {
        filter.gradeCode = values.value(GradeOption).trimmed();
        // A value of blanks only is trimmed to empty and refused as well.
        if (filter.gradeCode.isEmpty()) {
            throw ArgumentError(QStringLiteral("--grade needs a grade code."));
        }
    }
    if (values.contains(CaseOption)) {
        bool ok = false;
        const QString text = values.value(CaseOption).trimmed();
        const int number = text.toInt(&ok);
        // toInt accepts a leading '+', which is refused here so that only plain digits pass. For
        // example, "+5" fails, "0" and "1000000" fail the range, and "42" passes.
        if (!ok || number < 1 || number > MaxCaseNumber || text.startsWith(u'+')) {
            throw ArgumentError(
                QStringLiteral("--case takes a case number from 1 to %1.").arg(MaxCaseNumber));
        }
        filter.caseNumber = number;
    }
    if (values.contains(SinceOption)) {
        const QString text = values.value(SinceOption).trimmed();
        // The dash form is tried first, then the slash form. Parsing with an explicit format
        // rejects impossible days such as month 13.
        QDate day = QDate::fromString(text, QStringLiteral("yyyy-MM-dd"));
        if (!day.isValid()) {
            day = QDate::fromString(text, QStringLiteral("yyyy/MM/dd"));
        }
        if (!day.isValid()) {
            throw ArgumentError(
                QStringLiteral("--since takes a day as yyyy-MM-dd (or yyyy/MM/dd)."));
        }
        filter.since = day;
    }
    return filter;
}

void WriteCsv(const AdminDatabase::Target& target, const Filter& filter, QTextStream& out) {
    AdminDatabase::Transaction transaction(target);  // only reads: never committed
    const QSqlDatabase db = transaction.Db();
    // The always-true first condition keeps the WHERE valid when no filter is set and lets every
    // condition be joined with AND.
    QStringList where{QStringLiteral("1 = 1")};
    QVariantList values;
    if (!filter.gradeCode.isEmpty()) {
        // Runs before the job query, so an unknown code throws before any output is written.
        CheckGrade(db, filter.gradeCode);
        where << QStringLiteral("g.GradeCode = ?");
        values << filter.gradeCode;
    }
    if (filter.caseNumber) {
        where << QStringLiteral("j.FirstCase <= ? AND j.LastCase >= ?");
        values << *filter.caseNumber << *filter.caseNumber;
    }
    if (filter.since) {
        where << QStringLiteral("j.StartedTime >= ?");
        // Midnight of the day, in the same text form the log's times take, so jobs started from
        // 00:00:00 that day on match.
        values << filter.since->toString(QStringLiteral("yyyy-MM-dd 00:00:00"));
    }
    // Only fixed condition texts with ? placeholders are substituted into the SQL; the values are
    // bound separately. The LEFT JOIN keeps jobs without a grade, whose grade column is then
    // empty. Jobs with the same start time are ordered by id, highest first.
    QSqlQuery jobs = Database::Execute(
        db,
        QStringLiteral("SELECT j.StartedTime, j.EndedTime, j.StationCode, j.LoginName, "
                       "j.PrinterName, j.JobKind, g.GradeCode, j.FirstCase, j.LastCase, "
                       "j.Copies, j.Labels, j.PrintedBefore, j.Result, j.Reason, j.FormatFile, "
                       "j.PdfFile FROM labeljoblog j LEFT JOIN grade g ON g.GradeId = j.GradeId "
                       "WHERE %1 ORDER BY j.StartedTime DESC, j.LabelJobLogId DESC")
            .arg(where.join(QStringLiteral(" AND "))),
        values, QStringLiteral("The job log cannot be read"));
    // Lines end with CR LF, as CSV readers commonly expect.
    out << CsvLine(Headings) << "\r\n";
    while (jobs.next()) {
        out << CsvLine(
                   {Stamp(jobs.value(0)), Stamp(jobs.value(1)), jobs.value(2).toString(),
                    jobs.value(3).toString(), jobs.value(4).toString(), jobs.value(5).toString(),
                    jobs.value(6).toString(), CaseNumber(jobs.value(7)), CaseNumber(jobs.value(8)),
                    jobs.value(9).toString(), jobs.value(10).toString(), jobs.value(11).toString(),
                    jobs.value(12).toString(), jobs.value(13).toString(), jobs.value(14).toString(),
                    jobs.value(15).toString()})
            << "\r\n";
    }
    Database::RequireEnded(jobs);
    out.flush();
}

// For example, the field He said "hi" is written as "He said ""hi""", and the fields a and b are
// joined as a,b.
QString CsvLine(const QStringList& fields) {
    QStringList written;
    for (const QString& field : fields) {
        if (NeedsQuotes(field)) {
            written << u'"' + QString(field).replace(u'"', QStringLiteral("\"\"")) + u'"';
        } else {
            written << field;
        }
    }
    return written.join(u',');
}

}  // namespace LabelJobHistory
