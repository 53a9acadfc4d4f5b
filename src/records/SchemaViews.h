#pragma once

#include "Schema.h"

// The views of the schema, each described once (Schema::Views() keeps them). Throws
// RecordError when a view column has no name or a view names a column twice.
QVector<ViewDef> DescribeViews();
