/*
 * Gives tests one-line helpers that add a row to their TestDatabase and return the int that
 * db.Insert gives back. That result can then be passed as an id argument to a later helper, for
 * example Company's result as Grade's companyId, or Grade and profile results into Assign, Stage
 * or Case. Each helper names the table, its key column and the columns it fills, and writes fixed
 * or derived text into the columns the caller does not supply. The struct only holds a reference
 * to the database, so the TestDatabase must outlive it.
 */
#pragma once

#include "TestDatabase.h"

#include <QDate>
#include <QString>

// Small helpers that put the rows a test needs into its database: a small plant of
// companies, grades, case profiles, runs and cases.
struct PlantFixture {
    // Held by const reference, not owned; Insert and Scalar are called through it, so both must be
    // usable on a const TestDatabase.
    const TestDatabase& db;

    int Company(const QString& code, const QString& name = QStringLiteral("Company"),
                const QString& corporate = QStringLiteral("N"),
                const QString& customer = QStringLiteral("Y")) {
        return db.Insert(QStringLiteral("company"), QStringLiteral("CompanyId"),
                         QStringLiteral("CompanyCode, CompanyName, CorporateFlag, CustomerFlag"),
                         {code, name, corporate, customer});
    }
    // The description is derived from the code, for example "KG" gives "KG unit".
    int Uom(const QString& code, int sortSequence = 1) {
        return db.Insert(QStringLiteral("unitofmeasure"), QStringLiteral("UomId"),
                         QStringLiteral("UomCode, UomDescription, SortSequence"),
                         {code, code + QStringLiteral(" unit"), sortSequence});
    }
    int Profile(double gross, double tare, double net, int uomId) {
        return db.Insert(QStringLiteral("containerprofile"), QStringLiteral("ContainerProfileId"),
                         QStringLiteral("GrossWeight, TareWeight, NetWeight, WeightUomId"),
                         {gross, tare, net, uomId});
    }
    // SortSequence is always 1 here, so several grade types share one sequence and their order
    // among themselves rests on other columns.
    int GradeType(const QString& code, const QString& category = QStringLiteral("CASE")) {
        return db.Insert(
            QStringLiteral("gradetype"), QStringLiteral("GradeTypeId"),
            QStringLiteral("GradeTypeCode, GradeTypeDescription, Category, SortSequence"),
            {code, code + QStringLiteral(" type"), category, 1});
    }
    // gradeTypeId and firstCaseNo go into the row as given, defaults included, like every other
    // value.
    int Grade(const QString& code, int companyId, int year, const QString& prizedCompany,
              const QString& prizedGrade, int gradeTypeId = 0, int firstCaseNo = 1) {
        return db.Insert(QStringLiteral("grade"), QStringLiteral("GradeId"),
                         QStringLiteral("GradeCode, GradeDescription, CompanyId, GrowingYear, "
                                        "PrizedCompanyCode, PrizedGradeCode, GradeTypeId, "
                                        "FirstCaseNo"),
                         {code, code + QStringLiteral(" description"), companyId, year,
                          prizedCompany, prizedGrade, gradeTypeId, firstCaseNo});
    }
    int Assign(int gradeId, int profileId, const QString& defaultFlag = QStringLiteral("N")) {
        return db.Insert(QStringLiteral("gradecase"), QStringLiteral("GradeCaseId"),
                         QStringLiteral("GradeId, ContainerProfileId, DefaultFlag"),
                         {gradeId, profileId, defaultFlag});
    }
    // RunDate is written as ISO text, so the default date becomes "2004-03-05". PackGradeCode is
    // the run grade with "P" appended, "A1B" giving "A1BP". CustomerCode "CU" and ShiftNumber 2
    // are the same for every run.
    int Run(const QString& status, int sequence, const QDate& date = QDate(2004, 3, 5),
            const QString& gradeCode = QStringLiteral("A1B")) {
        return db.Insert(QStringLiteral("productionrun"), QStringLiteral("ProductionRunId"),
                         QStringLiteral("PrizingStatus, RunSequence, RunDate, RunGradeCode, "
                                        "PackGradeCode, CustomerCode, ShiftNumber"),
                         {status, sequence, date.toString(Qt::ISODate), gradeCode,
                          gradeCode + QStringLiteral("P"), QStringLiteral("CU"), 2});
    }
    int Header(int runId, int gradeId, int state) {
        return db.Insert(QStringLiteral("prizedheader"), QStringLiteral("PrizedHeaderId"),
                         QStringLiteral("ProductionRunId, GradeId, PrizingState"),
                         {runId, gradeId, state});
    }
    int Stage(int runId, int gradeId, int profileId, int copies = 2,
              const QString& include = QStringLiteral("Y"), int headerId = 0) {
        return db.Insert(QStringLiteral("prizedheaderstage"), QStringLiteral("PrizedHeaderStageId"),
                         QStringLiteral("ProductionRunId, GradeId, ContainerProfileId, Copies, "
                                        "IncludeFlag, PrizedHeaderId"),
                         {runId, gradeId, profileId, copies, include, headerId});
    }
    int Case(int gradeId, int number, const QString& status = QStringLiteral("IN"),
             int profileId = 0, int stageId = 0) {
        return db.Insert(QStringLiteral("container"), QStringLiteral("ContainerId"),
                         QStringLiteral("GradeId, ContainerNumber, ContainerStatus, "
                                        "ContainerProfileId, PrizedHeaderStageId"),
                         {gradeId, number, status, profileId, stageId});
    }
    // QVariant::toInt turns a null or non-numeric result into 0, so a query that finds nothing
    // reads the same as a count of zero.
    int Count(const QString& sql) const { return db.Scalar(sql).toInt(); }
};
