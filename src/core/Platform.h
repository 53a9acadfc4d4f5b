#pragma once

#include <QDate>
#include <QString>

#include <optional>

// Small platform services with a test seam each.
namespace Platform {

QDate Today();
void setTestToday(const QDate& date);  // an invalid date restores the real clock

// The name of the user logged on to the operating system, as the platform gives it
// (raw: the caller applies its own cleaning rules). Empty when the platform call fails.
QString RawOsUserName();
void setTestOsUserName(const std::optional<QString>& name);  // nullopt: the real one
}  // namespace Platform
