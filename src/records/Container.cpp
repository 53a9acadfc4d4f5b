/*
 * Binds the Container record to the container table as its source.
 */
#include "Container.h"

Container::Container() : Record(RecordSource::Table(QStringLiteral("container"))) {}
