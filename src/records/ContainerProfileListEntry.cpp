/*
 * Binds the list entry record to the vcontainerprofilelist view as its source.
 */
#include "ContainerProfileListEntry.h"

ContainerProfileListEntry::ContainerProfileListEntry()
    : Record(RecordSource::View(QStringLiteral("vcontainerprofilelist"))) {}
