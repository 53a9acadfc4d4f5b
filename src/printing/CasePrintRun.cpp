#include "CasePrintRun.h"

#include "FormServices.h"
#include "Grade.h"
#include "LabelJob.h"
#include "LabelQueries.h"
#include "MessageBox.h"
#include "PrintParmsRules.h"
#include "PrizedCase.h"
#include "RunLabelJob.h"
#include "Text.h"

#include <QCoreApplication>
#include <QList>

namespace {

const QString kCantPrint = QStringLiteral("Can't Print!");

}  // namespace

CasePrintRun::CasePrintRun(QWidget* screen, CasePrintSteps steps)
    : m_screen(screen), m_steps(std::move(steps)) {}

void CasePrintRun::Refuse(const QString& text, std::optional<CasePrintField> field) {
    MessageBox::Show(text, MsgButtons::Ok, MsgIcon::Exclamation, kCantPrint, m_screen);
    if (field && m_steps.focus)
        m_steps.focus(*field);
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
    QCoreApplication::processEvents();
    if (endCase > PrizedCase::MaxCaseNumber) {
        Refuse(QStringLiteral("Case Numbers Stop At %1, Please Print Fewer Labels!")
                   .arg(PrizedCase::MaxCaseNumber),
               CasePrintField::HowMany);
        return CasePrintOutcome::Refused;
    }
    if (!CheckPrinter(entries))
        return CasePrintOutcome::Refused;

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
    if (const std::optional<QString> refusal = CopiesRefusal(entries.copies)) {
        Refuse(*refusal, CasePrintField::Copies);
        return std::nullopt;
    }
    const int copies = *WholeNumber(entries.copies);
    if (copies > kCopiesAskedAbove &&
        MessageBox::Show(QStringLiteral("Number Of Copies Is Higher Than 6, Are You Sure?"),
                         MsgButtons::YesNo, MsgIcon::Question, QStringLiteral("Confirm Copies"),
                         m_screen, MsgAnswer::No) != MsgAnswer::Yes) {
        return false;
    }

    PrizedCase cases;
    {
        // The view of the label rows leaves deleted cases out: say so before printing.
        const BusyScope busy;
        cases.LoadWhere(DeletedCasesCriteria(grade.GradeId(), startCase, endCase));
    }
    if (cases.RecordCount() > 0) {
        QList<int> deleted;
        for (cases.MoveFirst(); !cases.EndOfSet(); cases.MoveNext())
            deleted.append(cases.ContainerNumber());
        if (deleted.size() >= howMany) {
            Refuse(AllCasesDeletedMessage(howMany), CasePrintField::StartCase);
            return std::nullopt;
        }
        if (MessageBox::Show(DeletedCasesQuestion(deleted, howMany, copies), MsgButtons::YesNo,
                             MsgIcon::Question, QStringLiteral("Deleted Cases"), m_screen,
                             MsgAnswer::No) != MsgAnswer::Yes) {
            return false;
        }
    }

    const BusyScope busy;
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
    const LabelJob job = MakeCaseLabelJob(
        TrimBlanks(entries.formatFile), TrimBlanks(entries.copies), entries.dataSource,
        entries.printerName,
        BuildCaseLabelQuery(grade.GradeId(), grade.PrizedGradeCode(), grade.PrizedCompanyCode(),
                            grade.GrowingYear(), TrimBlanks(entries.startCase),
                            QString::number(endCase)),
        endCase - startCase + 1);
    const LabelJobResult result = RunLabelJob(job, m_screen);
    if (result.printed)
        return CasePrintOutcome::Printed;
    MessageBox::Show(CaseLabelsNotPrintedMessage(startCase, endCase, result.reason), MsgButtons::Ok,
                     MsgIcon::Exclamation, QStringLiteral("Labels Not Printed"), m_screen);
    return CasePrintOutcome::NotPrinted;
}

CasePrintOutcome CasePrintRun::Sample(const Grade& grade, const CasePrintTarget& target,
                                      const CasePrintEntries& entries) {
    if (!CheckPrinter(entries))
        return CasePrintOutcome::Refused;
    {
        const BusyScope busy;
        PrizedCase cases;
        if (target.stageCases) {
            cases.CreateStageCases(target.stageId, target.stationId, kSampleFirstCase, kSampleCases,
                                   entries.containerProfileId);
        } else {
            cases.CreateCases(grade.GradeId(), kSampleFirstCase, kSampleCases, target.stationId,
                              entries.containerProfileId, kSampleCopies, entries.datePacked);
        }
    }
    const int lastCase = kSampleFirstCase + kSampleCases - 1;
    const LabelJob job = MakeSampleLabelJob(
        TrimBlanks(entries.formatFile), entries.dataSource, entries.printerName,
        BuildCaseLabelQuery(grade.GradeId(), grade.PrizedGradeCode(), grade.PrizedCompanyCode(),
                            grade.GrowingYear(), QString::number(kSampleFirstCase),
                            QString::number(lastCase)),
        entries.showDispatcher);
    const LabelJobResult result = RunLabelJob(job, m_screen);
    if (result.printed)
        return CasePrintOutcome::Printed;
    MessageBox::Show(SampleNotPrintedMessage(result.reason), MsgButtons::Ok, MsgIcon::Exclamation,
                     QStringLiteral("Labels Not Printed"), m_screen);
    return CasePrintOutcome::NotPrinted;
}
