#include "RunList.h"

#include <array>

namespace {

struct RunStatus {
    const char* code;
    const char* caption;
    std::optional<QColor> background;
};

const std::array<RunStatus, 5>& RunStatuses() {
    static const std::array<RunStatus, 5> statuses{{
        {"MI", "MISSING!", QColor(255, 255, 0)},
        {"UN", "Pending", std::nullopt},
        {"RL", "Released", std::nullopt},
        {"PR", "Prizing Now", QColor(0, 255, 255)},
        {"CL", "Done!", std::nullopt},
    }};
    return statuses;
}

const RunStatus* FindStatus(const QString& statusCode) {
    for (const RunStatus& status : RunStatuses()) {
        if (statusCode == QLatin1String(status.code))
            return &status;
    }
    return nullptr;
}

}  // namespace

QString JoinColumns(QStringList columns) {
    for (QString& column : columns)
        column.replace(QLatin1Char('\t'), QLatin1Char(' '));
    return columns.join(QLatin1Char('\t'));
}

QString RunStatusCaption(const QString& statusCode) {
    const RunStatus* status = FindStatus(statusCode);
    return status ? QString::fromLatin1(status->caption) : QString();
}

std::optional<QColor> RunStatusBackground(const QString& statusCode) {
    const RunStatus* status = FindStatus(statusCode);
    return status ? status->background : std::nullopt;
}

QString RunListCriteria(bool showAll) {
    return showAll ? QStringLiteral("prizingstatus <> 'CL' order by runsequence")
                   : QStringLiteral("prizingstatus in ('RL', 'PR') order by runsequence");
}

QString FormatRunDate(const QDate& date) {
    return date.isValid() ? date.toString(QStringLiteral("yyyy/MM/dd")) : QString();
}

QString RunRowText(const QString& customerCode, const QString& runGradeCode,
                   const QString& packGradeCode, const QDate& runDate, int runSequence,
                   const QString& statusCode) {
    return JoinColumns({customerCode, runGradeCode, packGradeCode, FormatRunDate(runDate),
                        QString::number(runSequence), RunStatusCaption(statusCode)});
}

bool IsOpenRunText(const QString& rowText) {
    for (const char* caption : {"Pending", "Prizing Now", "Released"}) {
        if (rowText.contains(QLatin1String(caption), Qt::CaseSensitive))
            return true;
    }
    return false;
}

QString PrizingRunCriteria(int productionRunId) {
    return QStringLiteral("ProductionRunId = ") + QString::number(productionRunId);
}
