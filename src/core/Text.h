#pragma once

#include <QString>

// Leading and trailing space characters removed (tabs and other characters stay): the
// rule by which every box's text is read.
QString TrimBlanks(const QString& text);
