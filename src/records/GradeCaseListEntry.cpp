/*
 * Read-only rows of the view vgradecaselist, one for each grade's profile assignment.
 */
#include "GradeCaseListEntry.h"

GradeCaseListEntry::GradeCaseListEntry()
    : Record(RecordSource::View(QStringLiteral("vgradecaselist"))) {}
