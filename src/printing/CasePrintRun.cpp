/*
 * Runs the Print and Sample commands of the print parameters screen. Print validates How Many and
 * Start Case, takes the end case from the grade, checks the printer, then CreateCaseRecords checks
 * copies and asks its questions before creating the cases, and PrintCaseLabels runs the label job.
 * Every message, question, focus change and end-case display goes through the CasePrintSteps
 * callbacks, so a missing callback is skipped. Sample skips every entry check but the printer and
 * always uses the fixed sample range.
 */
#include "CasePrintRun.h"

#include "Grade.h"
#include "LabelQueries.h"
#include "PrintParmsRules.h"
#include "PrizedCase.h"
#include "RunLabelJob.h"
#include "Text.h"

#include <QList>

namespace {

const QString kCantPrint = QStringLiteral("Can't Print!");
const QString kNotPrinted = QStringLiteral("Labels Not Printed");

}  // namespace

CasePrintRun::CasePrintRun(CasePrintSteps steps, QString dispatcherPath)
    : m_steps(std::move(steps)), m_dispatcherPath(std::move(dispatcherPath)) {}

// Both the message and the focus come from the steps; a null field (the printer check) moves no
// focus.
void CasePrintRun::Refuse(const QString& text, std::optional<CasePrintField> field) {
    Tell(text, kCantPrint);
    if (field && m_steps.focus)
        m_steps.focus(*field);
}

// With no ask step the question takes its default. Both questions here leave defaultYes false, so
// a headless run stops at either question.
bool CasePrintRun::Ask(const CasePrintQuestion& question) const {
    return m_steps.ask ? m_steps.ask(question) : question.defaultYes;
}

void CasePrintRun::Tell(const QString& text, const QString& title) const {
    if (m_steps.tell)
        m_steps.tell(text, title);
}

CasePrintOutcome CasePrintRun::Print(const Grade& grade, const CasePrintTarget& target,
                                     const CasePrintEntries& entries) {
    // Blank How Many gets its own message, separate from the one for an unreadable number.
    if (TrimBlanks(entries.howMany).isEmpty()) {
        Refuse(QStringLiteral("Please Specify The Number Of Labels To Print!"),
               CasePrintField::HowMany);
        return CasePrintOutcome::Refused;
    }
    const std::optional<int> howMany = WholeNumber(entries.howMany);
    if (!howMany || *howMany == 0) {
        Refuse(QStringLiteral("Please Specify A Valid Number Of Labels To Print!"),
               CasePrintField::HowMany);
        return CasePrintOutcome::Refused;
    }
    const std::optional<int> startCase = WholeNumber(entries.startCase);
    if (!startCase || *startCase < 1 || *startCase > PrizedCase::MaxCaseNumber) {
        Refuse(QStringLiteral("Please Specify A Valid Start Case!"), CasePrintField::StartCase);
        return CasePrintOutcome::Refused;
    }
    // The end case comes from the grade's own rule. It is shown before the range check, so the
    // operator sees the end that is too high.
    const int endCase = grade.EndCaseFor(*startCase, *howMany);
    if (m_steps.showEndCase)
        m_steps.showEndCase(QString::number(endCase));
    if (endCase > PrizedCase::MaxCaseNumber) {
        Refuse(QStringLiteral("Case Numbers Stop At %1, Please Print Fewer Labels!")
                   .arg(PrizedCase::MaxCaseNumber),
               CasePrintField::HowMany);
        return CasePrintOutcome::Refused;
    }
    if (!CheckPrinter(entries))
        return CasePrintOutcome::Refused;

    // Three results: nullopt is a refusal already explained by a message, false is the operator's
    // No, and true means the cases exist and labels can print.
    const std::optional<bool> created =
        CreateCaseRecords(grade, target, entries, *startCase, *howMany, endCase);
    if (!created)
        return CasePrintOutcome::Refused;
    if (!*created)
        return CasePrintOutcome::Stopped;
    return PrintCaseLabels(grade, entries, *startCase, endCase);
}

bool CasePrintRun::CheckPrinter(const CasePrintEntries& entries) {
    if (entries.printerListed)
        return true;
    Refuse(QStringLiteral("There Is No Printer To Print On!"), std::nullopt);
    return false;
}

std::optional<bool> CasePrintRun::CreateCaseRecords(const Grade& grade,
                                                    const CasePrintTarget& target,
                                                    const CasePrintEntries& entries, int startCase,
                                                    int howMany, int endCase) {
    // A non-empty refusal text means the copies entry is rejected and focus goes to Copies.
    if (const std::optional<QString> refusal = CopiesRefusal(entries.copies)) {
        Refuse(*refusal, CasePrintField::Copies);
        return std::nullopt;
    }
    // This has no check of its own. It relies on CopiesRefusal having turned away any text that is
    // not a whole number.
    const int copies = *WholeNumber(entries.copies);
    // For example, 7 copies is above kCopiesAskedAbove (6) and needs a Yes. 6 copies goes ahead
    // without a question.
    if (copies > kCopiesAskedAbove &&
        !Ask({.subject = CasePrintQuestion::Subject::ManyCopies,
              .text = QStringLiteral("Number Of Copies Is Higher Than %1, Are You Sure?")
                          .arg(kCopiesAskedAbove),
              .title = QStringLiteral("Confirm Copies")})) {
        return false;
    }

    // The view of the label rows leaves deleted cases out: say so before printing.
    PrizedCase cases;
    cases.LoadWhere(DeletedCasesCriteria(grade.GradeId(), startCase, endCase));
    // The deleted container numbers are collected only to build the question text.
    if (cases.RecordCount() > 0) {
        QList<int> deleted;
        for (cases.MoveFirst(); !cases.EndOfSet(); cases.MoveNext())
            deleted.append(cases.ContainerNumber());
        // Example: Start Case 10 and How Many 3 with cases 10, 11 and 12 deleted gives 3 deleted,
        // at least 3, so no label could print and the request is refused.
        if (deleted.size() >= howMany) {
            Refuse(AllCasesDeletedMessage(howMany), CasePrintField::StartCase);
            return std::nullopt;
        }
        if (!Ask({.subject = CasePrintQuestion::Subject::DeletedCases,
                  .text = DeletedCasesQuestion(deleted, howMany, copies),
                  .title = QStringLiteral("Deleted Cases")})) {
            return false;
        }
    }

    // Stage cases are created for the stage at this station and take neither the copy count nor
    // the packing date. Grade cases take both.
    if (target.stageCases) {
        cases.CreateStageCases(target.stageId, target.stationId, startCase, howMany,
                               entries.containerProfileId);
    } else {
        cases.CreateCases(grade.GradeId(), startCase, howMany, target.stationId,
                          entries.containerProfileId, copies, entries.datePacked);
    }
    return true;
}

CasePrintOutcome CasePrintRun::PrintCaseLabels(const Grade& grade, const CasePrintEntries& entries,
                                               int startCase, int endCase) {
    // Copies and Start Case go to the job as trimmed text, and the end case as its number. The
    // case count sets the job's time limit, e.g. cases 5 to 14 count as 10.
    const LabelJob job = MakeCaseLabelJob(
        TrimBlanks(entries.formatFile), TrimBlanks(entries.copies), entries.dataSource,
        entries.printerName,
        BuildCaseLabelQuery(grade.GradeId(), grade.PrizedGradeCode(), grade.PrizedCompanyCode(),
                            grade.GrowingYear(), TrimBlanks(entries.startCase),
                            QString::number(endCase)),
        endCase - startCase + 1);
    const LabelJobResult result = RunLabelJob(job, m_dispatcherPath);
    if (result.printed)
        return CasePrintOutcome::Printed;
    // The created cases stay, and the message carries the range so it can be printed again.
    Tell(CaseLabelsNotPrintedMessage(startCase, endCase, result.reason), kNotPrinted);
    return CasePrintOutcome::NotPrinted;
}

CasePrintOutcome CasePrintRun::Sample(const Grade& grade, const CasePrintTarget& target,
                                      const CasePrintEntries& entries) {
    if (!CheckPrinter(entries))
        return CasePrintOutcome::Refused;
    PrizedCase cases;
    if (target.stageCases) {
        cases.CreateStageCases(target.stageId, target.stationId, kSampleFirstCase, kSampleCases,
                               entries.containerProfileId);
    } else {
        cases.CreateCases(grade.GradeId(), kSampleFirstCase, kSampleCases, target.stationId,
                          entries.containerProfileId, kSampleCopies, entries.datePacked);
    }
    // With the constants 999 and 2 this is 1000, so the sample query covers cases 999 and 1000.
    const int lastCase = kSampleFirstCase + kSampleCases - 1;
    const LabelJob job = MakeSampleLabelJob(
        TrimBlanks(entries.formatFile), entries.dataSource, entries.printerName,
        BuildCaseLabelQuery(grade.GradeId(), grade.PrizedGradeCode(), grade.PrizedCompanyCode(),
                            grade.GrowingYear(), QString::number(kSampleFirstCase),
                            QString::number(lastCase)),
        entries.showDispatcher);
    const LabelJobResult result = RunLabelJob(job, m_dispatcherPath);
    if (result.printed)
        return CasePrintOutcome::Printed;
    Tell(SampleNotPrintedMessage(result.reason), kNotPrinted);
    return CasePrintOutcome::NotPrinted;
}
