/*
 * Gives each run status code its caption from a fixed table built on first use, and lists the
 * codes the office may choose. A code outside the table has no caption.
 */
#include "RunStatus.h"

#include <array>

namespace {

struct StatusName {
    // Refers to the namespace's inline constant, so the table always matches the named codes.
    const QString& code;
    const char* caption;
};

const std::array<StatusName, 5>& StatusNames() {
    static const std::array<StatusName, 5> names{{
        {RunStatus::Missing, "MISSING!"},
        {RunStatus::Pending, "Pending"},
        {RunStatus::Released, "Released"},
        {RunStatus::Prizing, "Prizing Now"},
        {RunStatus::Done, "Done!"},
    }};
    return names;
}

}  // namespace

QStringList RunStatus::Chosen() {
    return {Pending, Released, Prizing, Done};
}

QString RunStatusCaption(const QString& statusCode) {
    for (const StatusName& name : StatusNames()) {
        if (statusCode == name.code)
            return QString::fromLatin1(name.caption);
    }
    return QString();
}
