#pragma once

#include "LabelError.h"

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <functional>
#include <optional>

// The shipped label format of that name, in the source tree's labels folder.
QString ShippedFormat(const QString& fileName);

// Every shipped label format (labels/*.btw), by path.
QStringList ShippedFormats();

// The kind of LabelError the action throws; std::nullopt when it throws none.
std::optional<LabelError::Kind> FaultOf(const std::function<void()>& action);

// A file's bytes; empty when it cannot be read.
QByteArray ReadBytes(const QString& path);

// Writes a whole file; false when it cannot.
bool WriteBytes(const QString& path, const QByteArray& bytes);
