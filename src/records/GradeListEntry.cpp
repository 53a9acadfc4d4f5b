/*
 * Read-only rows of the view vgradelist, as the grade lookup lists them.
 */
#include "GradeListEntry.h"

GradeListEntry::GradeListEntry() : Record(RecordSource::View(QStringLiteral("vgradelist"))) {}
