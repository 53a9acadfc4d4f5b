/*
 * Binds the run list record class to the vrunlist view.
 */
#include "RunListEntry.h"

// No write table is given, so this class only reads rows.
RunListEntry::RunListEntry() : Record(RecordSource::View(QStringLiteral("vrunlist"))) {}
