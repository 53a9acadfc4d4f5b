/*
 * Builds the fixed set of plant kinds and wires each kind to the kinds it refers to, passing them
 * by reference. The kinds are kept in the order that loading and importing follow, with every kind
 * placed after the ones handed to its constructor, so those records are ready first. Lookups by
 * kind name and by file name ignore letter case and yield null or an empty text when nothing
 * matches.
 */
#include "PlantKinds.h"

#include "CaseProfileKind.h"
#include "CompanyKind.h"
#include "GradeKind.h"
#include "GradeTypeKind.h"
#include "LocationKind.h"
#include "LocationTypeKind.h"
#include "ProductionSettingsKind.h"
#include "RunGradeKind.h"
#include "RunKind.h"
#include "Schema.h"
#include "UnitKind.h"

#include <QFileInfo>

PlantKinds::PlantKinds() {
    auto settings = std::make_unique<ProductionSettingsKind>();
    auto units = std::make_unique<UnitKind>();
    auto locationTypes = std::make_unique<LocationTypeKind>();
    auto companies = std::make_unique<CompanyKind>();
    auto locations = std::make_unique<LocationKind>(*locationTypes, *companies);
    auto gradeTypes = std::make_unique<GradeTypeKind>();
    auto profiles = std::make_unique<CaseProfileKind>(*units);
    auto grades = std::make_unique<GradeKind>(GradeKind::References{
        *companies, *gradeTypes, *locationTypes, *locations, *profiles, *settings});
    auto runs = std::make_unique<RunKind>(*companies);
    auto runGrades =
        std::make_unique<RunGradeKind>(RunGradeKind::References{*runs, *grades, *profiles});
    // The push order becomes the InOrder order; placing a kind before one it references would have
    // it resolve against records not yet loaded.
    m_kinds.push_back(std::move(settings));
    m_kinds.push_back(std::move(units));
    m_kinds.push_back(std::move(locationTypes));
    m_kinds.push_back(std::move(companies));
    m_kinds.push_back(std::move(locations));
    m_kinds.push_back(std::move(gradeTypes));
    m_kinds.push_back(std::move(profiles));
    m_kinds.push_back(std::move(grades));
    m_kinds.push_back(std::move(runs));
    m_kinds.push_back(std::move(runGrades));
    for (const auto& kind : m_kinds) {
        m_inOrder << kind.get();
    }
}

PlantKinds::~PlantKinds() = default;

PlantKind* PlantKinds::Find(const QString& name) const {
    for (PlantKind* kind : m_inOrder) {
        if (kind->Name().compare(name, Qt::CaseInsensitive) == 0) {
            return kind;
        }
    }
    return nullptr;
}

QStringList PlantKinds::Names() {
    // Builds a throwaway set of kinds only to read their names.
    const PlantKinds kinds;
    QStringList names;
    for (const PlantKind* kind : kinds.InOrder()) {
        names << kind->Name();
    }
    return names;
}

QString PlantKinds::KindOfFile(const QString& path) {
    const QString name = QFileInfo(path).fileName();
    if (!name.endsWith(QStringLiteral(".csv"), Qt::CaseInsensitive)) {
        return {};
    }
    // chopped(4) drops the ".csv" checked above, so "Grades.CSV" gives "Grades", which would match
    // a kind named grades.
    const QString base = name.chopped(4);
    for (const QString& kind : Names()) {
        if (kind.compare(base, Qt::CaseInsensitive) == 0) {
            return kind;
        }
    }
    return {};
}

void PlantKinds::BringSchemaUpToDate(QSqlDatabase db) {
    // Migrates only when the database is behind; a database already at the latest version is left
    // as it is.
    if (Schema::CurrentVersion(db) < Schema::LatestVersion()) {
        Schema::MigrateInTransaction(db);
    }
}
