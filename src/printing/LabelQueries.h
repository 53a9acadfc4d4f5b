#pragma once

#include <QString>

#include <optional>

// The query of the sample and case label jobs: the label rows of the grade's cases from
// firstCase to lastCase, in case number order. The two codes are trimmed of blanks and
// quoted as SQL texts. The case numbers are written as the operator typed them (leading
// zeros and all), but only when they are whole numbers: anything else throws RecordError
// rather than reach the query.
QString BuildCaseLabelQuery(int gradeId, const QString& prizedGradeCode,
                            const QString& prizedCompanyCode, int cropYear,
                            const QString& firstCase, const QString& lastCase);

// The query of the stem list job: the stem and by-product grades of one production run,
// or (given a grade id) the one grade with the columns its label shows.
QString BuildStemGradeQuery(int productionRunId, std::optional<int> gradeId = std::nullopt);

// The weight options of the single-grade stem job: each weight rounded to one decimal
// (a half to the even neighbour), gross and net at least "000.0", tare at least "00.0";
// the text ends with a blank. A weight that is no number (NaN, infinity) is left empty,
// so the dispatcher refuses the job rather than print a weight nobody gave.
QString BuildWeightOptions(double grossWeight, double tareWeight, double netWeight);
