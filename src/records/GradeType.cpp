/*
 * Grade types, read from and written to the table gradetype.
 */
#include "GradeType.h"

GradeType::GradeType() : Record(RecordSource::Table(QStringLiteral("gradetype"))) {}
