#include "Platform.h"

#include "SeamRegistry.h"

#include <QDate>

#include <pwd.h>
#include <unistd.h>

namespace {
struct PlatformState {
    QDate testToday;
    std::optional<QString> testOsUserName;
};

PlatformState& State() {
    static PlatformState state;
    return state;
}

const SeamRegistry::Registrar kReset([] { State() = PlatformState{}; });
}  // namespace

namespace Platform {

QDate Today() {
    const QDate& test = State().testToday;
    return test.isValid() ? test : QDate::currentDate();
}

void setTestToday(const QDate& date) {
    State().testToday = date;
}

// The account of the effective user id from the password database; when that has no
// entry (for example a container started with an unknown uid), $LOGNAME, then $USER.
QString RawOsUserName() {
    if (const auto& test = State().testOsUserName)
        return *test;
    if (const passwd* entry = getpwuid(geteuid()); entry && entry->pw_name && *entry->pw_name)
        return QString::fromLocal8Bit(entry->pw_name);
    for (const char* variable : {"LOGNAME", "USER"}) {
        const QString value = qEnvironmentVariable(variable);
        if (!value.isEmpty())
            return value;
    }
    return QString();
}

void setTestOsUserName(const std::optional<QString>& name) {
    State().testOsUserName = name;
}

}  // namespace Platform
