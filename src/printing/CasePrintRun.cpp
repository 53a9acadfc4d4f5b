#include "CasePrintRun.h"

#include "Grade.h"
#include "LabelJobLog.h"
#include "LabelJobRecord.h"
#include "LabelQueries.h"
#include "PrintParmsRules.h"
#include "PrizedCase.h"
#include "RunLabelJob.h"
#include "Text.h"

#include <QList>

namespace {

const QString kCantPrint = QStringLiteral("Can't Print!");
const QString kNotPrinted = QStringLiteral("Labels Not Printed");
const QString kCancelled = QStringLiteral("Print Cancelled");

// The job log's record of a job of the print screen, before what became of it.
LabelJobEntry EntryOf(const QString& kind, const Grade& grade, const CasePrintTarget& target,
                      const CasePrintEntries& entries) {
    LabelJobEntry entry;
    entry.kind = kind;
    entry.stationId = target.stationId;
    entry.stationCode = entries.stationCode;
    entry.loginName = entries.loginName;
    entry.printerName = entries.printerName;
    entry.formatFile = TrimBlanks(entries.formatFile);
    entry.gradeId = grade.GradeId();
    return entry;
}

}  // namespace

CasePrintRun::CasePrintRun(CasePrintSteps steps, QString dispatcherPath)
    : m_steps(std::move(steps)), m_dispatcherPath(std::move(dispatcherPath)) {}

void CasePrintRun::Refuse(const QString& text, std::optional<CasePrintField> field) {
    Tell(text, kCantPrint);
    if (field && m_steps.focus)
        m_steps.focus(*field);
}

bool CasePrintRun::Ask(const CasePrintQuestion& question) const {
    return m_steps.ask ? m_steps.ask(question) : question.defaultYes;
}

void CasePrintRun::Tell(const QString& text, const QString& title) const {
    if (m_steps.tell)
        m_steps.tell(text, title);
}

CasePrintOutcome CasePrintRun::Print(const Grade& grade, const CasePrintTarget& target,
                                     const CasePrintEntries& entries) {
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

    const auto checked = CheckRange(grade, entries, *startCase, *howMany, endCase);
    if (const auto* stop = std::get_if<CasePrintOutcome>(&checked))
        return *stop;
    const CheckedRange& range = std::get<CheckedRange>(checked);
    CreateCases(grade, target, entries, *startCase, *howMany, range.copies);
    return PrintCaseLabels(grade, target, entries, *startCase, endCase, range);
}

bool CasePrintRun::CheckPrinter(const CasePrintEntries& entries) {
    if (entries.printerListed)
        return true;
    Refuse(QStringLiteral("There Is No Printer To Print On!"), std::nullopt);
    return false;
}

std::variant<CasePrintRun::CheckedRange, CasePrintOutcome> CasePrintRun::CheckRange(
    const Grade& grade, const CasePrintEntries& entries, int startCase, int howMany, int endCase) {
    if (const std::optional<QString> refusal = CopiesRefusal(entries.copies)) {
        Refuse(*refusal, CasePrintField::Copies);
        return CasePrintOutcome::Refused;
    }
    CheckedRange range;
    range.copies = *WholeNumber(entries.copies);
    if (range.copies > kCopiesAskedAbove &&
        !Ask({.subject = CasePrintQuestion::Subject::ManyCopies,
              .text = QStringLiteral("Number Of Copies Is Higher Than %1, Are You Sure?")
                          .arg(kCopiesAskedAbove),
              .title = QStringLiteral("Confirm Copies")})) {
        return CasePrintOutcome::Stopped;
    }

    // The view of the label rows leaves deleted cases out: say so before printing.
    PrizedCase cases;
    cases.LoadWhere(DeletedCasesCriteria(grade.GradeId(), startCase, endCase));
    QList<int> deleted;
    for (cases.MoveFirst(); !cases.EndOfSet(); cases.MoveNext())
        deleted.append(cases.ContainerNumber());
    if (deleted.size() >= howMany) {
        Refuse(AllCasesDeletedMessage(howMany), CasePrintField::StartCase);
        return CasePrintOutcome::Refused;
    }
    if (!deleted.isEmpty() && !Ask({.subject = CasePrintQuestion::Subject::DeletedCases,
                                    .text = DeletedCasesQuestion(deleted, howMany, range.copies),
                                    .title = QStringLiteral("Deleted Cases")})) {
        return CasePrintOutcome::Stopped;
    }
    const int printing = howMany - static_cast<int>(deleted.size());
    range.labels = printing * range.copies;

    // Labels printed before are printed again only when the operator says so.
    const LabelJobLog::EarlierPrints printed =
        LabelJobLog().FindPrintedBefore(grade.GradeId(), startCase, endCase, deleted);
    range.printedBefore = printed.cases;
    if (printed.cases > 0 &&
        !Ask({.subject = CasePrintQuestion::Subject::PrintedBefore,
              .text = PrintedBeforeQuestion(startCase, endCase, printed.cases, printing,
                                            printed.last, printed.stationCode, printed.loginName),
              .title = QStringLiteral("Printed Before")})) {
        return CasePrintOutcome::Stopped;
    }
    return range;
}

void CasePrintRun::CreateCases(const Grade& grade, const CasePrintTarget& target,
                               const CasePrintEntries& entries, int startCase, int howMany,
                               int copies) {
    PrizedCase cases;
    if (target.stageCases) {
        cases.CreateStageCases(target.stageId, target.stationId, startCase, howMany,
                               entries.containerProfileId);
    } else {
        cases.CreateCases(grade.GradeId(), startCase, howMany, target.stationId,
                          entries.containerProfileId, copies, entries.datePacked);
    }
}

LabelJobResult CasePrintRun::RunJob(const LabelJob& job, const LabelJobSubject& subject) const {
    return m_steps.runJob ? m_steps.runJob(job, subject) : RunLabelJob(job, m_dispatcherPath);
}

CasePrintOutcome CasePrintRun::PrintCaseLabels(const Grade& grade, const CasePrintTarget& target,
                                               const CasePrintEntries& entries, int startCase,
                                               int endCase, const CheckedRange& range) {
    const LabelJob job = MakeCaseLabelJob(
        TrimBlanks(entries.formatFile), TrimBlanks(entries.copies), entries.dataSource,
        entries.printerName,
        BuildCaseLabelQuery(grade.GradeId(), grade.PrizedGradeCode(), grade.PrizedCompanyCode(),
                            grade.GrowingYear(), TrimBlanks(entries.startCase),
                            QString::number(endCase)),
        endCase - startCase + 1);
    const QString cases = startCase == endCase
                              ? QStringLiteral("Case %1").arg(startCase)
                              : QStringLiteral("Cases %1 To %2").arg(startCase).arg(endCase);
    const LabelJobResult result = RunJob(job, {cases, range.labels});

    LabelJobEntry entry = EntryOf(LabelJobLog::kCaseLabels, grade, target, entries);
    entry.firstCase = startCase;
    entry.lastCase = endCase;
    entry.copies = range.copies;
    entry.labels = range.labels;
    entry.printedBefore = range.printedBefore;
    RecordAndConfirm(entry, result, startCase, endCase, entries.printerName);
    if (result.printed)
        return CasePrintOutcome::Printed;
    if (result.cancelled)
        Tell(CaseLabelsCancelledMessage(startCase, endCase), kCancelled);
    else
        Tell(CaseLabelsNotPrintedMessage(startCase, endCase, result.reason), kNotPrinted);
    return CasePrintOutcome::NotPrinted;
}

void CasePrintRun::RecordAndConfirm(const LabelJobEntry& entry, const LabelJobResult& result,
                                    int firstCase, int lastCase, const QString& printer) {
    const QString notRecorded = RecordLabelJob(entry, result);
    if (!result.printed || !m_steps.showPrinted)
        return;
    QString printed =
        PrintedConfirmation(firstCase, lastCase, result.labels > 0 ? result.labels : entry.labels,
                            printer, result.pdfFile);
    if (!notRecorded.isEmpty())
        printed += QStringLiteral(" (not in the job history: see the log)");
    m_steps.showPrinted(printed);
}

CasePrintOutcome CasePrintRun::Sample(const Grade& grade, const CasePrintTarget& target,
                                      const CasePrintEntries& entries) {
    if (!CheckPrinter(entries))
        return CasePrintOutcome::Refused;
    constexpr int lastCase = kSampleFirstCase + kSampleCases - 1;
    const int printedBefore =
        LabelJobLog().FindPrintedBefore(grade.GradeId(), kSampleFirstCase, lastCase).cases;
    CreateCases(grade, target, entries, kSampleFirstCase, kSampleCases, kSampleCopies);
    const LabelJob job = MakeSampleLabelJob(
        TrimBlanks(entries.formatFile), entries.dataSource, entries.printerName,
        BuildCaseLabelQuery(grade.GradeId(), grade.PrizedGradeCode(), grade.PrizedCompanyCode(),
                            grade.GrowingYear(), QString::number(kSampleFirstCase),
                            QString::number(lastCase)),
        entries.showDispatcher);
    const LabelJobResult result =
        RunJob(job, {QStringLiteral("Sample Cases %1 And %2").arg(kSampleFirstCase).arg(lastCase),
                     kSampleCases * kSampleCopies});

    LabelJobEntry entry = EntryOf(LabelJobLog::kSamples, grade, target, entries);
    entry.firstCase = kSampleFirstCase;
    entry.lastCase = lastCase;
    entry.copies = kSampleCopies;
    entry.labels = kSampleCases * kSampleCopies;
    entry.printedBefore = printedBefore;
    RecordAndConfirm(entry, result, kSampleFirstCase, lastCase, entries.printerName);
    if (result.printed)
        return CasePrintOutcome::Printed;
    if (result.cancelled)
        Tell(SampleCancelledMessage(), kCancelled);
    else
        Tell(SampleNotPrintedMessage(result.reason), kNotPrinted);
    return CasePrintOutcome::NotPrinted;
}
