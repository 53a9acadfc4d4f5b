/*
 * Tests the criteria guard first on its own and then through LoadWhere on record classes against
 * both engines. On its own, SqlText builds quoted literals, CheckCriteria accepts the search texts
 * the screens build and throws RecordError on anything that could run more than a search, and
 * AdaptCriteria rewrites LIKE patterns for PostgreSQL only. The engine tests run once per engine
 * over a fresh database from EngineTest, seed rows through PlantFixture and check that hostile
 * text matches only itself, that refused criteria leave the database untouched, that letter case
 * is ignored, and that row limits and skips hold.
 */
#include "Company.h"
#include "Container.h"
#include "ContainerProfile.h"
#include "ContainerProfileListEntry.h"
#include "Criteria.h"
#include "EngineTest.h"
#include "Grade.h"
#include "GradeCase.h"
#include "GradeCaseListEntry.h"
#include "GradeListEntry.h"
#include "GradeType.h"
#include "GrowingLocation.h"
#include "Location.h"
#include "LocationType.h"
#include "PlantFixture.h"
#include "PrizedHeader.h"
#include "PrizedHeaderStage.h"
#include "PrizingGradeStatus.h"
#include "PrizingRun.h"
#include "ProductionRun.h"
#include "ProductionSettings.h"
#include "RecordError.h"
#include "RunListEntry.h"
#include "StageCaseSummary.h"
#include "Station.h"
#include "UnitOfMeasure.h"
#include "UomConversion.h"
#include "User.h"

#include <functional>

namespace {

// ---------------------------------------------------------------------------------------
// The guard alone (no engine needed)

TEST(CriteriaGuard, SqlTextQuotesAndDoublesInnerQuotes) {
    // Each inner quote is doubled and the whole is wrapped in quotes, so a null QString becomes
    // the empty literal and two quotes become six characters.
    EXPECT_EQ(SqlText(QStringLiteral("O'B")), QStringLiteral("'O''B'"));
    EXPECT_EQ(SqlText(QString()), QStringLiteral("''"));
    EXPECT_EQ(SqlText(QStringLiteral("''")), QStringLiteral("''''''"));
}

// Separators and comment marks inside a literal, doubled quotes and the empty string must all
// pass, because the guard has to judge the text outside literals only.
TEST(CriteriaGuard, AcceptsWhatTheScreensBuild) {
    const char* accepted[] = {
        "prizingstatus in ('RL', 'PR') order by runsequence",
        "GradeId > 0  AND GradeCode LIKE 'B1%' AND GradeTypeId = 7 AND CompanyId = 12 AND "
        "GrowingYear = 2004 AND GradeActiveFlag = 'Y' ORDER BY GradeCode",
        "DeletedFlag = 'N' AND ContainerNumber = 12150 AND ContainerStatus = 'IN'  AND GradeId = 3",
        "ContainerProfileID <> -1 AND WeightUomID <> -1 ORDER BY GrossWeight, TareWeight, "
        "NetWeight",
        "CompanyName = 'a;b -- c /* d */ e'",  // separators inside a literal are text
        "CompanyCode = 'O''B'",
        "ProductionSettingsId <> -1",
        "",
    };
    for (const char* criteria : accepted) {
        EXPECT_NO_THROW(CheckCriteria(QString::fromUtf8(criteria))) << criteria;
    }
}

// On PostgreSQL every LIKE or NOT LIKE followed by a literal and no ESCAPE gets ESCAPE '', which
// turns off PostgreSQL's default backslash escape; an existing ESCAPE, LIKE inside a literal, the
// identifier unlike and LIKE against a column are left alone.
TEST(CriteriaGuard, PostgreSqlLikePatternsGetNoEscapeCharacter) {
    struct Case {
        const char* criteria;
        const char* postgres;
    } cases[] = {
        {"a LIKE 'x%'", "a LIKE 'x%' ESCAPE ''"},
        {"a like'x''%' AND b NOT LIKE '%y'",
         "a like'x''%' ESCAPE '' AND b NOT LIKE '%y' ESCAPE ''"},
        {"a LIKE 'x' ESCAPE '!'", "a LIKE 'x' ESCAPE '!'"},
        {"a = 'LIKE ''q''' AND unlike = 1", "a = 'LIKE ''q''' AND unlike = 1"},
        {"a LIKE b", "a LIKE b"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(AdaptCriteria(QString::fromLatin1(c.criteria), SqlEngine::Postgres),
                  QString::fromLatin1(c.postgres));
        // SQLite needs no rewrite, so the same text must come back unchanged.
        EXPECT_EQ(AdaptCriteria(QString::fromLatin1(c.criteria), SqlEngine::Sqlite),
                  QString::fromLatin1(c.criteria));
    }
}

// Refused are statement separators, line and block comments, an unclosed literal, prefixed and
// dollar-quoted literals, quoted identifiers, parameter markers, the || operator and the -> and
// ->> operators.
TEST(CriteriaGuard, RefusesWhatCouldRunMoreThanASearch) {
    const char* refused[] = {
        "1=1; CREATE TABLE x (a int)",
        "1=1 -- AND DeletedFlag = 'N'",
        "1=1 /* comment */",
        "CompanyCode = 'open",
        "CompanyCode = E'\\'' OR 1=1",  // a prefixed literal
        "CompanyCode = $$x$$",          // dollar quoting
        "\"CompanyCode\" = 'A'",        // quoted identifiers
        "CompanyId = ?",                // parameter markers
        "CompanyId = :id",
        "CompanyCode = 'a' || 'b'",
        "CompanyName->>'a' = 'b'",  // SQLite's JSON operators (found by fuzz/CriteriaFuzz.cpp)
        "CompanyName -> 1 IS NULL",
    };
    for (const char* criteria : refused) {
        EXPECT_THROW(CheckCriteria(QString::fromUtf8(criteria)), RecordError) << criteria;
    }
    // A NUL character inside an otherwise closed literal is refused as well.
    EXPECT_THROW(CheckCriteria(QStringLiteral("CompanyCode = 'a") + QChar(u'\0') + u'\''),
                 RecordError);
}

// ---------------------------------------------------------------------------------------
// Criteria on both engines

class CriteriaTest : public EngineTest {
protected:
    // Returns the number of companies the criteria select, used to compare with an expected count.
    int CountCompanies(const QString& criteria) {
        Company company;
        company.LoadWhere(criteria);
        return company.RecordCount();
    }
};

// Each hostile text is stored as a company name and then looked up by an equality built with
// SqlText; exactly one row must match and the name must come back unchanged, proving the text was
// taken as data.
TEST_P(CriteriaTest, HostileTextsSelectExactlyWhatTheySay) {
    PlantFixture plant{*db};
    // Ten thousand characters followed by a quote that would close the literal and start a DROP if
    // the text were pasted in unquoted.
    const QString longText = QString(10000, u'x') + QStringLiteral("'; DROP TABLE company; --");
    // fromUtf8 decodes the invalid bytes as it sees fit; the stored name and the lookup both use
    // that same QString.
    const QString notUtf8 = QString::fromUtf8(QByteArray("bad \xff\xfe bytes"));
    const QString hostile[] = {
        QStringLiteral("O'Brien"),
        QStringLiteral("100%"),
        QStringLiteral("a_b"),
        QStringLiteral("x; DROP TABLE company"),
        QStringLiteral("y -- z"),
        QStringLiteral("/* c */"),
        QStringLiteral("''"),
        QStringLiteral("\\'"),
        longText,
        notUtf8,
    };
    for (const QString& text : hostile) {
        // The code is the first 20 characters plus '#', which keeps codes short for the long text
        // while the full text goes into the name.
        plant.Company(text.left(20) + QStringLiteral("#"), text);
    }
    // A name starting with 100 checks that the literal 100% is matched as equality, not as a LIKE
    // wildcard.
    plant.Company(QStringLiteral("PLAIN"), QStringLiteral("100 and more"));
    for (const QString& text : hostile) {
        Company company;
        ASSERT_TRUE(company.LoadWhere(QStringLiteral("CompanyName = ") + SqlText(text)))
            << text.left(40).toStdString();
        EXPECT_EQ(company.RecordCount(), 1);
        EXPECT_EQ(company.CompanyName(), text);
    }
    // Ten hostile names plus PLAIN make 11, so no table or row was removed by any text.
    EXPECT_EQ(CountCompanies(QStringLiteral("CompanyId > 0")), 11);  // nothing was dropped
}

// Both texts must throw before anything runs, so afterwards no intruder table exists and the
// DELETE never touched the company rows.
TEST_P(CriteriaTest, RefusedCriteriaNeverReachTheEngine) {
    Company company;
    EXPECT_THROW(company.LoadWhere(QStringLiteral("1=1; CREATE TABLE intruder (a integer)")),
                 RecordError);
    EXPECT_THROW(company.LoadWhere(QStringLiteral("1=1; DELETE FROM company")), RecordError);
    EXPECT_FALSE(db->Admin().tables().contains(QStringLiteral("intruder"), Qt::CaseInsensitive));
}

TEST_P(CriteriaTest, ColumnNamesAndTextComparisonIgnoreLetterCase) {
    PlantFixture plant{*db};
    plant.Company(QStringLiteral("RBH"), QStringLiteral("Rosebank Holdings"));
    plant.Company(QStringLiteral("rbx"), QStringLiteral("other"));
    plant.Company(QStringLiteral("LAB"), QStringLiteral("C:\\Labels"));
    plant.Company(QStringLiteral("LIK"), QStringLiteral("Like's"));
    struct Case {
        const char* criteria;
        int expected;
    } cases[] = {
        {"CompanyCode = 'rbh'", 1},
        {"COMPANYCODE = 'RBH'", 1},
        {"companycode LIKE 'rb%'", 2},
        {"CompanyCode LIKE 'L%'", 2},
        {"CompanyName LIKE '%HOLD%'", 1},
        {"CompanyCode in ('RBH', 'RBX')", 2},
        {"CompanyCode LIKE 'R_H'", 1},
        {"CompanyCode = 'RBH ' OR CompanyName = 'OTHER'", 1},
        {"CompanyName LIKE 'c:\\lab%'", 1},  // a backslash is no escape on either engine
        {"CompanyName LIKE 'c:\\_ab%'", 1},  // and _ stays a wildcard after it
        {"CompanyName NOT LIKE '%\\%' AND CompanyName LIKE 'o%'", 1},
        {"CompanyName LIKE 'like''s%'", 1},
    };
    for (const Case& c : cases) {
        // Each count is reported with its criteria so a failing case is named.
        EXPECT_EQ(CountCompanies(QString::fromLatin1(c.criteria)), c.expected) << c.criteria;
    }
}

// Five runs with different statuses; ordering by runsequence must put RL before PR, and excluding
// CL leaves four.
TEST_P(CriteriaTest, RunListCriteriaOfTheBoard) {
    PlantFixture plant{*db};
    plant.Run(QStringLiteral("PR"), 3);
    plant.Run(QStringLiteral("RL"), 1);
    plant.Run(QStringLiteral("MI"), 2);
    plant.Run(QStringLiteral("UN"), 5);
    plant.Run(QStringLiteral("CL"), 4);
    RunListEntry runs;
    // The status list and column names are written in lower case as the board sends them.
    runs.LoadWhere(QStringLiteral("prizingstatus in ('RL', 'PR') order by runsequence"));
    QStringList statuses;
    for (; !runs.EndOfSet(); runs.MoveNext()) {
        statuses << runs.PrizingStatus();
    }
    EXPECT_EQ(statuses, (QStringList{"RL", "PR"}));
    runs.LoadWhere(QStringLiteral("prizingstatus <> 'CL' order by runsequence"));
    EXPECT_EQ(runs.RecordCount(), 4);
    // The run date read is that of the first row after ordering by runsequence.
    EXPECT_EQ(runs.RunDate(), QDate(2004, 3, 5));
}

TEST_P(CriteriaTest, GradeLookupExampleAndAssignedProfiles) {
    PlantFixture plant{*db};
    const int company = plant.Company(QStringLiteral("C12"));
    const int type = plant.GradeType(QStringLiteral("LEAF"));
    // Of the four grades only B1F and B1O'B are in 2004 and start with b1 in any case; B2 fails
    // the code and B1X the year, so two rows remain with B1F first by code.
    const int b1 = plant.Grade(QStringLiteral("B1F"), company, 2004, QStringLiteral("C12"),
                               QStringLiteral("B1F"), type);
    plant.Grade(QStringLiteral("B1O'B"), company, 2004, QStringLiteral("C12"),
                QStringLiteral("B1O"), type);
    plant.Grade(QStringLiteral("B2"), company, 2004, QStringLiteral("C12"), QStringLiteral("B2"),
                type);
    plant.Grade(QStringLiteral("B1X"), company, 2003, QStringLiteral("C12"), QStringLiteral("B1X"),
                type);
    GradeListEntry list;
    list.LoadWhere(QStringLiteral("GradeId > 0  AND GradeCode LIKE 'b1%' AND GradeTypeId = %1 AND "
                                  "CompanyId = %2 AND GrowingYear = 2004 AND GradeActiveFlag = 'Y' "
                                  "ORDER BY GradeCode")
                       .arg(type)
                       .arg(company));
    ASSERT_EQ(list.RecordCount(), 2);
    EXPECT_EQ(list.GradeCode(), QStringLiteral("B1F"));
    EXPECT_EQ(list.CompanyCode(), QStringLiteral("C12"));
    EXPECT_EQ(list.GradeTypeCode(), QStringLiteral("LEAF"));
    // A pattern holding a quote is quoted by SqlText, selecting only B1O'B.
    list.LoadWhere(QStringLiteral("GradeCode LIKE ") + SqlText(QStringLiteral("B1O'B%")));
    EXPECT_EQ(list.RecordCount(), 1);

    // Two profiles, 210 and 110 gross, so the assignment below can be seen by which one drops out.
    const int kg = plant.Uom(QStringLiteral("KG"));
    const int p1 = plant.Profile(210, 10, 200, kg);
    plant.Profile(110, 10, 100, kg);
    Grade grade;
    grade.LoadWhere(QStringLiteral("GradeId = %1").arg(b1));
    ContainerProfileListEntry unassigned;
    // AssignedProfileIdList is pasted into a NOT IN list; with no assignment yet it must exclude
    // nothing, so both profiles are listed.
    unassigned.LoadWhere(QStringLiteral("ContainerProfileId not in (") +
                         grade.AssignedProfileIdList() + QStringLiteral(") ORDER BY GrossWeight"));
    EXPECT_EQ(unassigned.RecordCount(), 2);  // no assignment: nothing excluded
    // After assigning the 210 profile, the same loaded grade reports it and only the 110 profile
    // remains.
    plant.Assign(b1, p1, QStringLiteral("Y"));
    unassigned.LoadWhere(QStringLiteral("ContainerProfileId not in (") +
                         grade.AssignedProfileIdList() + QStringLiteral(") ORDER BY GrossWeight"));
    ASSERT_EQ(unassigned.RecordCount(), 1);
    EXPECT_DOUBLE_EQ(unassigned.GrossWeight(), 110.0);
    EXPECT_EQ(unassigned.UomCode(), QStringLiteral("KG"));
}

// Five companies C0 to C4 ordered by code: a second argument of 1 keeps one row, while 0 with a
// third argument of 3 skips three rows and leaves C3 and C4.
TEST_P(CriteriaTest, LoadArgumentsLimitAndSkipRows) {
    PlantFixture plant{*db};
    for (int i = 0; i < 5; ++i) {
        plant.Company(QStringLiteral("C%1").arg(i));
    }
    Company company;
    company.LoadWhere(QStringLiteral("CompanyId > 0 ORDER BY CompanyCode"), 1);
    EXPECT_EQ(company.RecordCount(), 1);
    company.LoadWhere(QStringLiteral("CompanyId > 0 ORDER BY CompanyCode"), 0, 3);
    EXPECT_EQ(company.RecordCount(), 2);
    EXPECT_EQ(company.CompanyCode(), QStringLiteral("C3"));
    // A fourth argument of 1 is refused with RecordError, as is a column the table does not have.
    EXPECT_THROW(company.LoadWhere(QStringLiteral("CompanyId > 0"), 0, 0, 1), RecordError);
    EXPECT_THROW(company.LoadWhere(QStringLiteral("NoSuchColumn = 1")), RecordError);
}

// Every criteria text the screens build, on the class it is given to: each must run.
template <typename T>
std::function<void()> Loads(const char* criteria, int arg1 = 0) {
    // Each call builds a fresh record of type T and loads with the captured text and first
    // argument.
    return [criteria, arg1] {
        T record;
        record.LoadWhere(QString::fromUtf8(criteria), arg1);
    };
}

// Runs on an empty database, so ids such as 4 need not exist; the test only checks that each text
// passes the guard and names real columns, whatever their letter case.
TEST_P(CriteriaTest, EveryCriteriaTextOfTheScreensRuns) {
    const std::pair<const char*, std::function<void()>> texts[] = {
        {"user", Loads<User>("UserName = 'O''Brien'")},
        {"station", Loads<Station>("StationCode = 'ST1' AND DeletedFlag = 'N'")},
        {"station id", Loads<Station>("StationID = 3")},
        {"settings", Loads<ProductionSettings>("ProductionSettingsId > 0", 1)},
        {"settings other", Loads<ProductionSettings>("ProductionSettingsId <> -1")},
        {"settings lower", Loads<ProductionSettings>("ProductionSettingsid > 0")},
        {"stages", Loads<PrizedHeaderStage>("IncludeFlag = 'Y' AND ProductionRunId = 4")},
        {"stage", Loads<PrizedHeaderStage>("PrizedHeaderStageId = 4")},
        {"header", Loads<PrizedHeader>("PrizedHeaderId = 4")},
        {"stage cases", Loads<StageCaseSummary>("PrizedHeaderStageId = 4")},
        {"run", Loads<PrizingRun>("ProductionRunId = 4")},
        {"production run", Loads<ProductionRun>("ProductionRunId = 4")},
        {"grade", Loads<Grade>("GradeId = 4")},
        {"grade type", Loads<GradeType>("GradeTypeId = 4")},
        {"grade types", Loads<GradeType>("SortSequence > 0 ORDER BY SortSequence")},
        {"grade entry", Loads<GradeListEntry>("GradeId = 4")},
        {"profiles", Loads<GradeCaseListEntry>("DeletedFlag = 'N' AND GradeID = 4")},
        {"assigned", Loads<GradeCaseListEntry>("GradeId = 4 ORDER BY GrossWeight")},
        {"scan profile", Loads<GradeCaseListEntry>("GradeId = 4 AND NetWeight = 90.41")},
        {"assignments", Loads<GradeCase>("GradeId = 4 AND DefaultFlag = 'Y'")},
        {"assignment", Loads<GradeCase>("GradeCaseId = -1")},
        {"profile", Loads<ContainerProfile>("ContainerProfileId = 4")},
        {"alternates", Loads<ContainerProfileListEntry>(
                           "ContainerProfileID <> 4 AND WeightUomID <> -1 ORDER BY GrossWeight, "
                           "TareWeight, NetWeight")},
        {"cases in", Loads<Container>("Gradeid = 4 AND ContainerStatus = 'IN'")},
        {"inventory", Loads<Container>("DeletedFlag = 'N' AND ContainerNumber = 12150 AND "
                                       "ContainerStatus = 'IN'  AND GradeId = 4")},
        {"scan grade", Loads<Grade>("DeletedFlag = 'N' AND PrizedCompanyCode = 'RBH' AND "
                                    "PrizedGradeCode = '803' AND GrowingYear = 2010")},
        {"prizing",
         Loads<PrizingGradeStatus>("PrizedGradeCode = '803' AND PrizingStatus In (2, 1)", 1)},
        {"units", Loads<UnitOfMeasure>("SortSequence > 0 ORDER BY SortSequence")},
        {"conversion from", Loads<UomConversion>("FromID = 4")},
        {"conversion to", Loads<UomConversion>("ToID = 4")},
        {"company", Loads<Company>("DeletedFlag = 'N' AND CompanyCode = 'RBH'")},
        {"companies", Loads<Company>("DeletedFlag = 'N' AND CompanyId > 0 AND CompanyCode LIKE "
                                     "'R%' AND CompanyName LIKE 'O''B%' AND (CorporateFlag = 'Y' "
                                     "OR CustomerFlag = 'Y' OR SupplierFlag = 'Y')  ORDER BY "
                                     "CompanyCode")},
        {"growing location", Loads<GrowingLocation>("LocationCode = 'L1' AND LocationTypeId = 1")},
        {"location id", Loads<GrowingLocation>("LocationId = 4")},
        {"locations", Loads<Location>("DeletedFlag = 'N' AND LocationId > 0 AND LocationCode "
                                      "LIKE 'L%' AND CompanyId = 1 AND LocationTypeID = 1 AND "
                                      "City LIKE 'K%' AND ProvinceState LIKE 'O%' AND "
                                      "PostalCodezip LIKE 'N%' ORDER BY LocationCode")},
        {"location types", Loads<LocationType>("SortSequence > 0 ORDER BY SortSequence")},
    };
    // The label names which text threw.
    for (const auto& [what, load] : texts) {
        EXPECT_NO_THROW(load()) << what;
    }
}

// Each test of the suite runs once on SQLite and once on PostgreSQL.
INSTANTIATE_ON_BOTH_ENGINES(CriteriaTest);

}  // namespace
