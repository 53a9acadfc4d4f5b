/*
 * Holds the rules of the print parameters screen as plain functions. They build the criteria texts
 * of the records it loads, the captions and messages it shows, and the checks of typed numbers.
 * ApplyRefreshRules turns a PrintParmsState snapshot into the enabled, shown and caption states of
 * the controls. Only FormatFileWithExtension looks outside its arguments, asking QFileInfo whether
 * files exist.
 */
#include "PrintParmsRules.h"

#include "Criteria.h"
#include "Text.h"

#include <QFileInfo>
#include <QStringList>

#include <algorithm>
#include <limits>

namespace {

bool HasText(const QString& text) {
    // A text of blanks only counts as no text.
    return !TrimBlanks(text).isEmpty();
}

bool IsDigits(const QString& text) {
    // An empty text is not digits; only ASCII 0 to 9 count, with no sign or blank.
    return !text.isEmpty() &&
           std::all_of(text.begin(), text.end(), [](QChar c) { return c >= u'0' && c <= u'9'; });
}

QString Plural(qint64 count, const QString& one, const QString& many) {
    // Example: 1 gives "1 Case", while 0 and 2 give "0 Cases" and "2 Cases".
    return QString::number(count) + u' ' + (count == 1 ? one : many);
}

}  // namespace

bool IsRunMode(const QString& text1) {
    // Compared after upper-casing, so "restricted" also means run mode.
    return text1.toUpper() == QLatin1String("RESTRICTED");
}

QString StageCriteria(int prizedHeaderStageId) {
    return KeyCriteria(QStringLiteral("PrizedHeaderStageId"), prizedHeaderStageId);
}

QString HeaderCriteria(int prizedHeaderId) {
    return KeyCriteria(QStringLiteral("PrizedHeaderId"), prizedHeaderId);
}

QString StageCaseCriteria(int prizedHeaderStageId) {
    return KeyCriteria(QStringLiteral("PrizedHeaderStageId"), prizedHeaderStageId);
}

QString RunCriteria(int productionRunId) {
    return KeyCriteria(QStringLiteral("ProductionRunId"), productionRunId);
}

QString GradeTypeCriteria(int gradeTypeId) {
    return KeyCriteria(QStringLiteral("GradeTypeId"), gradeTypeId);
}

QString GradeProfilesCriteria(int gradeId) {
    // Only profiles whose deleted flag is 'N' are selected.
    return QStringLiteral("DeletedFlag = 'N' AND GradeID = ") + QString::number(gradeId);
}

QString DeletedCasesCriteria(int gradeId, int firstCase, int lastCase) {
    // Every flag other than 'N' counts as deleted. The ORDER BY travels inside the criteria text,
    // so the cases arrive in number order as CaseNumbersText needs them.
    return QStringLiteral(
               "GradeId = %1 AND ContainerNumber BETWEEN %2 AND %3 AND "
               "DeletedFlag <> 'N' ORDER BY ContainerNumber")
        .arg(gradeId)
        .arg(firstCase)
        .arg(lastCase);
}

QString GradeInfoText(const QString& companyCode, int year, const QString& description,
                      const QString& gradeTypeCode) {
    return companyCode + QStringLiteral(" - ") + QString::number(year) + QStringLiteral(" - ") +
           description + QStringLiteral(" (") + gradeTypeCode + u')';
}

QString PrizingStateText(int prizingState) {
    switch (prizingState) {
        case 1:
            return QStringLiteral("Currently Prizing");
        case 2:
            return QStringLiteral("Just Finished Prizing");
        default:
            // Every state other than 1 or 2, including 0 and negatives, reads "NOT Currently
            // Prizing".
            return QStringLiteral("NOT Currently Prizing");
    }
}

QString ScheduledRunText(const QDate& runDate, bool runFound, const QString& prizingStatus) {
    const QString scheduled = QStringLiteral("Scheduled For ") + PickerDateText(runDate);
    // Without a run only the date is shown. A found run whose status is not MI, RL or UN gives an
    // empty text.
    if (!runFound)
        return scheduled;
    if (prizingStatus == QLatin1String("MI"))
        return scheduled + QStringLiteral(", But Some Information Not Yet Entered By Office");
    if (prizingStatus == QLatin1String("RL"))
        return QStringLiteral("Released To Prizing, ") + scheduled;
    if (prizingStatus == QLatin1String("UN"))
        return scheduled + QStringLiteral(", But Not Yet Released By Office");
    return QString();
}

QString PickerDateText(const QDate& date) {
    // An invalid date gives an empty text.
    return date.isValid() ? date.toString(QStringLiteral("yyyy/MM/dd")) : QString();
}

QString StemListTitle(const QString& gradeCode, const QDate& runDate, int shiftNumber) {
    return QStringLiteral("Grade ") + gradeCode + QStringLiteral(" To Run On ") +
           runDate.toString(QStringLiteral("yyyy/MM/dd")) + QStringLiteral(" Shift ") +
           QString::number(shiftNumber);
}

QString ProfileRowText(double gross, double tare, double net, const QString& uomCode) {
    const auto weight = [&uomCode](double value) {
        // Example: 1.5, 0.25 and 1.25 in "KG" give "G=1.50 KG T=0.25 KG N=1.25 KG".
        return QString::number(value, 'f', 2) + u' ' + uomCode;
    };
    return QStringLiteral("G=") + weight(gross) + QStringLiteral(" T=") + weight(tare) +
           QStringLiteral(" N=") + weight(net);
}

bool StartCaseNoteApplies(const QString& prizedCompanyCode, bool rbhRelabel) {
    // Both conditions are needed, and the company code is compared exactly, case included.
    return rbhRelabel && prizedCompanyCode == QLatin1String("RBH");
}

bool UseStageCases(bool runMode, const QString& stagePrizingStatus) {
    // Status MI keeps the stage's cases out even in run mode.
    return runMode && stagePrizingStatus != QLatin1String("MI");
}

std::optional<int> WholeNumber(const QString& text) {
    // Refuses a sign, so "-5" and "+5" give nothing, while "  0042 " gives 42.
    const QString trimmed = TrimBlanks(text);
    if (trimmed.isEmpty())
        return std::nullopt;
    qint64 value = 0;
    for (const QChar c : trimmed) {
        if (c < u'0' || c > u'9')
            return std::nullopt;
        value = value * 10 + (c.unicode() - u'0');
        // The value is checked after every digit, so it never goes past ten times the int maximum
        // plus 9 and cannot overflow qint64. "2147483648" gives nothing.
        if (value > std::numeric_limits<int>::max())
            return std::nullopt;
    }
    return static_cast<int>(value);
}

QString FormatFileWithExtension(const QString& path) {
    // The path comes back unchanged when it is empty, already has a suffix or exists as typed.
    // Otherwise ".btw" is added only when that file exists: "/labels/Case" becomes
    // "/labels/Case.btw" if that file is there.
    if (path.isEmpty() || !QFileInfo(path).suffix().isEmpty() || QFileInfo::exists(path))
        return path;
    const QString withExtension = path + QStringLiteral(".btw");
    return QFileInfo::exists(withExtension) ? withExtension : path;
}

PrintParmsControls ApplyRefreshRules(const PrintParmsState& s) {
    PrintParmsControls c;
    // 1. The grade is fixed in run mode.
    c.gradeLookupEnabled = !s.runMode;
    // 2.
    c.saveEnabled = s.gradeChanged;
    // 3. Set only with a number that differs from the last retag printed (which is not 0).
    const std::optional<int> setTo = WholeNumber(s.setLastRetagText);
    // Needs a number, a nonzero last retag and a difference: "abc" disables it, and so does a last
    // retag of 0.
    c.setEnabled = setTo && s.stationLastRetag != 0 && *setTo != s.stationLastRetag;
    // 4.
    c.addEnabled = s.gradeId != 0;
    // 5. Prized codes and a format file; without a stage (or with information missing)
    //    also a case profile row and a printer.
    const bool hasFormat = HasText(s.labelFormatFile);
    c.printPossible = HasText(s.prizedCompanyText) && HasText(s.prizedGradeText) && hasFormat;
    // With status MI or no stage, a case profile row and a printer row are required as well.
    if (s.stagePrizingStatus == QLatin1String("MI") || s.stageId == 0) {
        if (s.profileRows == 0 || s.printerRows == 0)
            c.printPossible = false;
    }
    // 6. - 8.
    c.printEnabled = c.printPossible && HasText(s.copiesText);
    c.stemLabelEnabled = c.printEnabled;
    c.sampleEnabled = c.printPossible;
    // 9.
    c.printFrameEnabled = hasFormat;
    c.formatLabelRed = !hasFormat;
    // A missing format outranks the RBH note in the caption.
    if (!hasFormat)
        c.printFrameCaption = kNoFormatCaption;
    else
        c.printFrameCaption = s.startCaseNote ? kRbhNoteCaption : kPrintParmsCaption;
    // 10. "SELECT" still chosen among several profiles.
    if (s.profileRows > 1 && s.profileSelectedIndex == 0) {
        c.printEnabled = false;
        c.sampleEnabled = false;
    }
    // 11.
    c.retagShown = s.stationRetagFound;
    return c;
}

QString CaseNumbersText(const QList<int>& sortedNumbers, int maxPieces) {
    // Packs runs of consecutive numbers into ranges. After maxPieces pieces it adds "..." and
    // stops. Example: [1,2,3,5,7,8] with 2 pieces gives "1-3, 5, ...". An empty list gives an
    // empty text, a repeated number ([4,4]) gives "4, 4", and the input must already be sorted.
    QStringList pieces;
    qsizetype i = 0;
    while (i < sortedNumbers.size()) {
        if (pieces.size() == maxPieces) {
            pieces << QStringLiteral("...");
            break;
        }
        qsizetype last = i;
        while (last + 1 < sortedNumbers.size() &&
               static_cast<qint64>(sortedNumbers[last + 1]) == sortedNumbers[last] + 1LL)
            ++last;
        pieces << (last == i ? QString::number(sortedNumbers[i])
                             : QString::number(sortedNumbers[i]) + u'-' +
                                   QString::number(sortedNumbers[last]));
        i = last + 1;
    }
    return pieces.join(QStringLiteral(", "));
}

QString DeletedCasesQuestion(const QList<int>& deletedNumbers, int howMany, int copies) {
    const qint64 deleted = deletedNumbers.size();
    // The label count is figured in qint64. Example: 3 deleted of 10 cases at 2 copies gives "7 Of
    // The 10 Cases Will Print, 14 Labels In All".
    const qint64 printing = howMany - deleted;
    const QString verb =
        deleted == 1 ? QStringLiteral(" Of This Range Is") : QStringLiteral(" Of This Range Are");
    return Plural(deleted, QStringLiteral("Case"), QStringLiteral("Cases")) + verb +
           QStringLiteral(" Deleted And Will Not Be Printed: ") + CaseNumbersText(deletedNumbers) +
           QStringLiteral(".\n") + QString::number(printing) + QStringLiteral(" Of The ") +
           QString::number(howMany) + QStringLiteral(" Cases Will Print, ") +
           Plural(printing * copies, QStringLiteral("Label"), QStringLiteral("Labels")) +
           QStringLiteral(" In All. Print Them?");
}

QString AllCasesDeletedMessage(int howMany) {
    // A single-case range gets its own message instead of "All 1 Cases".
    if (howMany == 1)
        return QStringLiteral("This Case Is Deleted, No Label Would Print!");
    return QStringLiteral("All %1 Cases Of This Range Are Deleted, No Label Would Print!")
        .arg(howMany);
}

QString CaseLabelsNotPrintedMessage(int firstCase, int lastCase, const QString& reason) {
    // Equal ends name one case: 5021 to 5021 is "Case 5021".
    const QString cases = firstCase == lastCase
                              ? QStringLiteral("Case %1").arg(firstCase)
                              : QStringLiteral("Cases %1 To %2").arg(firstCase).arg(lastCase);
    return QStringLiteral("The Labels Of ") + cases + QStringLiteral(" Were Not Printed!\n") +
           reason +
           QStringLiteral(
               "\nThe Cases Are Saved: Print The Same Range Again Once The Printer "
               "Is Ready.");
}

QString SampleNotPrintedMessage(const QString& reason) {
    return QStringLiteral("The Sample Labels Were Not Printed!\n") + reason;
}

std::optional<QString> CopiesRefusal(const QString& copiesText) {
    const std::optional<int> copies = WholeNumber(copiesText);
    // A number inside the allowed range means no refusal.
    if (copies && LabelCopiesAllowed(*copies))
        return std::nullopt;
    // WholeNumber takes digits only: a text of digits it gives no number for is too big.
    const bool aboveTheMost = copies ? *copies > kMaxLabelCopies : IsDigits(TrimBlanks(copiesText));
    if (aboveTheMost) {
        return QStringLiteral("Copies Must Be A Whole Number From %1 To %2!")
            .arg(kMinLabelCopies)
            .arg(kMaxLabelCopies);
    }
    return QStringLiteral("Please Specify A Valid Number Of Copies!");
}
