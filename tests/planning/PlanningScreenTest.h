#pragma once

#include "MultiColumnList.h"
#include "Platform.h"
#include "ScreenTest.h"
#include "Session.h"
#include "frmCompanyLookup.h"
#include "frmGradeLookup.h"

#include <QComboBox>
#include <QDateEdit>
#include <QLineEdit>

// The demo plant on 2011/10/03 (the day of its prizing run) at station PACK1, `manager`
// logged in; the steps of the office on Run Planning, through its buttons and the lookups.
class PlanningScreenTest : public DemoPlantScreenTest {
protected:
    void Arrange() override {
        Platform::setTestToday(QDate(2011, 10, 3));
        Session::instance().StationID = StationId(QStringLiteral("PACK1"));
        LogIn(QStringLiteral("manager"));
    }

    int StationId(const QString& code) const {
        return db
            ->Scalar(QStringLiteral("SELECT StationID FROM station WHERE StationCode = ?"), {code})
            .toInt();
    }
    QString StoredStatus(const QString& date, int sequence) const {
        return db
            ->Scalar(QStringLiteral("SELECT PrizingStatus FROM productionrun WHERE RunDate = ? AND "
                                    "RunSequence = ?"),
                     {date, sequence})
            .toString();
    }

    // The row of the run list showing that date (yyyy/MM/dd) and sequence; -1 when none.
    static int RunRow(QWidget* screen, const QString& date, int sequence) {
        auto* runs = Find<MultiColumnList>(screen, "fplRuns");
        for (int row = 0; row < runs->RowCount(); ++row) {
            if (runs->CellText(row, 0) == date &&
                runs->CellText(row, 2) == QString::number(sequence))
                return row;
        }
        return -1;
    }
    static void PickRun(QWidget* screen, const QString& date, int sequence) {
        const int row = RunRow(screen, date, sequence);
        ASSERT_GE(row, 0) << date.toStdString() << " sequence " << sequence;
        ClickRow(Find<MultiColumnList>(screen, "fplRuns"), row);
    }
    // The customer chosen in the company lookup by its code.
    static void ChooseCustomer(QWidget* screen, const QString& code) {
        OnModal<frmCompanyLookup>([code](frmCompanyLookup& lookup) {
            Type(&lookup, "txtCode", code);
            Click(&lookup, "cmdFind");
            auto* companies = Find<MultiColumnList>(&lookup, "fplCompanies");
            ASSERT_GE(companies->RowCount(), 1);
            ClickRow(companies, 0);
            Click(&lookup, "cmdOk");
        });
        Click(screen, "cmdCustomer");
    }
    // A grade added through the grade lookup: its code typed, Find, its row double-clicked.
    static void AddGrade(QWidget* screen, const QString& code) {
        OnModal<frmGradeLookup>([code](frmGradeLookup& lookup) {
            Type(&lookup, "txtGradeCode", code);
            Click(&lookup, "cmdFind");
            auto* grades = Find<MultiColumnList>(&lookup, "fplGrades");
            const int row = static_cast<int>(Column(grades, 2).indexOf(code));
            ASSERT_GE(row, 0) << code.toStdString();
            DoubleClickRow(grades, row);
        });
        Click(screen, "cmdAddGrade");
    }
    static void ChooseStatus(QWidget* screen, const QString& caption) {
        auto* status = Find<QComboBox>(screen, "cboStatus");
        status->setCurrentIndex(status->findText(caption));
    }
    // A new run on that date for the customer with the grades, in that status, saved.
    static void PlanRun(QWidget* screen, const QDate& date, const QString& customer,
                        const QStringList& grades, const QString& status) {
        Click(screen, "cmdNew");
        Find<QDateEdit>(screen, "dtRunDate")->setDate(date);
        ChooseCustomer(screen, customer);
        for (const QString& grade : grades)
            AddGrade(screen, grade);
        Type(screen, "txtRunGrade", grades.value(0));
        ChooseStatus(screen, status);
        Click(screen, "cmdSave");
    }
};
