/*
 * Ties the company record to the company table through Record.
 */
#include "Company.h"

Company::Company() : Record(RecordSource::Table(QStringLiteral("company"))) {}
