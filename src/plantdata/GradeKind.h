#pragma once

#include "PlantKind.h"
#include "TableWriter.h"

#include <QHash>
#include <QSet>

class CaseProfileKind;
class CompanyKind;
class GradeTypeKind;
class LocationKind;
class LocationTypeKind;
class ProductionSettingsKind;

// grades.csv: the grades of each growing year, named by their company, grade code and year,
// with their codes, label format, first case number and case profiles.
//
// - A location is named by its code and type; an empty LocationType is the type of growing
//   locations.
// - LabelFormat: a file in the production settings' label folder is written by its name
//   there; any other by its whole path.
// - DefaultProfile and Profiles: the grade's case profiles. The import adds the profiles
//   named (the default among them) and makes DefaultProfile the one default; a profile the
//   file leaves out stays assigned (remove one on the Grade Cases screen, which checks that
//   no case uses it). An empty DefaultProfile leaves the default as it is.
// - The prized codes of a grade that prints case labels (its type's category is CASE, or it
//   has no type) must be ones a case barcode carries (CaseBarcode::UnprintableCodes), when
//   they or the type are new or changed, as Grade::Save refuses them.
class GradeKind : public PlantKind {
public:
    enum Column {
        Company,
        Grade,
        Year,
        Description,
        Type,
        Location,
        LocationType,
        PrizedCompany,
        PrizedGrade,
        AltGrade,
        LabelFormat,
        FirstCase,
        SampleSuppressed,
        BatchNo,
        Active,
        Deleted,
        DefaultProfile,
        Profiles
    };

    struct References {
        const CompanyKind& companies;
        const GradeTypeKind& gradeTypes;
        const LocationTypeKind& locationTypes;
        const LocationKind& locations;
        const CaseProfileKind& profiles;
        const ProductionSettingsKind& settings;
    };

    explicit GradeKind(const References& references);

    QString ReadCell(int column, const QString& text, bool decimalComma) const override;
    void Complete(QStringList& values, const PlantRecord* stored, const RowOrigin& origin,
                  QVector<RowProblem>& problems) override;
    void Write(QSqlDatabase db, const QStringList& values, const PlantRecord* stored,
               int id) override;
    QVector<LateProblem> Finish(QSqlDatabase db, bool write) override;
    QStringList Tables() const override;

    // What a run's grade stage needs of its grade, as this import leaves it.
    struct StageFacts {
        bool lacksLabelFormat = true;  // a grade that prints case labels, without a format
        QString defaultProfile;        // the default case profile's code; empty: none
    };
    StageFacts FactsOf(const QStringList& keyTexts) const;

protected:
    QVector<PlantRecord> LoadRecords(QSqlDatabase db) override;
    QString Noun() const override { return QStringLiteral("grade"); }

private:
    // The assignments of the stored grades.
    struct Assignments {
        QSet<int> profileIds;
        QString defaultCode;
        QStringList codes;
    };
    QHash<int, Assignments> LoadAssignments(QSqlDatabase db);
    void CompleteLocation(QStringList& values, QVector<RowProblem>& problems) const;
    void CheckPrizedCodes(const QStringList& values, const PlantRecord* stored,
                          QVector<RowProblem>& problems) const;
    void WriteAssignments(QSqlDatabase db, const QStringList& values, const PlantRecord* stored,
                          int gradeId);
    // The format file's whole path, and the text a file writes for a whole path.
    QString FormatPath(const QString& text) const;
    QString FormatText(const QString& path) const;

    References m_refs;
    StageFacts FactsOfValues(const QStringList& values) const;
    QHash<QString, StageFacts> m_importedFacts;  // the import's grades, by key
    QHash<int, QSet<int>> m_assigned;            // profile ids by stored grade id
    QVector<QPair<int, int>> m_defaults;         // (grade, profile) whose default changes
    int m_nextAssignmentId = 1;
    TableWriter m_writer;
    TableWriter m_assignmentWriter;
};
