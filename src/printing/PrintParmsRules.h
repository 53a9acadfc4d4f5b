#pragma once

#include "LabelCopies.h"

#include <QDate>
#include <QList>
#include <QString>

#include <optional>

// The rules of the print parameters screen (frmPrintParms) that need no widget: the
// opening mode, the criteria it loads its records with, the texts it shows, and which
// commands are enabled and shown. The screen gathers what the rules read and applies what
// they answer.

// --- Opening -----------------------------------------------------------------------------
// Run mode when the opener's Text1 is "RESTRICTED" in any letter case.
bool IsRunMode(const QString& text1);

QString StageCriteria(int prizedHeaderStageId);
QString HeaderCriteria(int prizedHeaderId);
QString StageCaseCriteria(int prizedHeaderStageId);
QString RunCriteria(int productionRunId);
QString GradeTypeCriteria(int gradeTypeId);
// The case profiles of a grade that are not deleted.
QString GradeProfilesCriteria(int gradeId);
// The cases of a grade in a range of case numbers that are marked deleted (any flag other
// than "N": the label view leaves exactly those out), in case number order.
QString DeletedCasesCriteria(int gradeId, int firstCase, int lastCase);

// --- Texts shown -------------------------------------------------------------------------
// "company - year - description (type)".
QString GradeInfoText(const QString& companyCode, int year, const QString& description,
                      const QString& gradeTypeCode);
// The status of a grade whose prizing header has a run: "Currently Prizing" (1), "Just
// Finished Prizing" (2), "NOT Currently Prizing" (anything else).
QString PrizingStateText(int prizingState);
// The status of a grade stage whose header has no run yet: "Scheduled For yyyy/MM/dd",
// with the run's prizing status worked in when the run was found ("MI", "RL", "UN"; any
// other code shows nothing).
QString ScheduledRunText(const QDate& runDate, bool runFound, const QString& prizingStatus);
// A date as the screen shows and takes it: yyyy/MM/dd (empty for no date).
QString PickerDateText(const QDate& date);

// The title the stem grade list opens with: "Grade ", the grade code, " To Run On ", the
// run date (YYYY/MM/DD), " Shift ", the shift number. The board gives the run's grade
// code; the print parameters screen puts "Stem/Byproduct " in front for its one grade.
QString StemListTitle(const QString& gradeCode, const QDate& runDate, int shiftNumber);
// One row of the case profile list: "G=92.91 KG T=2.50 KG N=90.41 KG".
QString ProfileRowText(double gross, double tare, double net, const QString& uomCode);

inline const QString kSelectProfileRow = QStringLiteral("SELECT");
inline const QString kPrintParmsCaption = QStringLiteral("Print Parameters");
inline const QString kNoFormatCaption =
    QStringLiteral("YOU MUST SELECT A FORMAT FILE (ABOVE) BEFORE PRINTING LABELS");
inline const QString kRbhNoteCaption =
    QStringLiteral("Start Case Shows Last RBH Case Printed At This Station");

// The start-case note: the grade's prized company is "RBH" and the station relabels them
// ("-RBHRELABEL").
bool StartCaseNoteApplies(const QString& prizedCompanyCode, bool rbhRelabel);

// Whether a grade stage's cases are created for the stage (CreateStageCases) rather than
// for the grade alone (CreateCases): in run mode, unless the stage's run has information
// missing ("MI").
bool UseStageCases(bool runMode, const QString& stagePrizingStatus);

// --- Numbers typed in boxes --------------------------------------------------------------
// The number of a box that holds a whole number: digits only, blanks around them allowed,
// leading zeros too; nullopt for anything else (empty, a sign, a point, letters, a number
// beyond the 32-bit range).
std::optional<int> WholeNumber(const QString& text);

// A format file chosen by a name without extension: that name with ".btw" when such a
// file exists (the format file dialog's default extension); any other path unchanged.
QString FormatFileWithExtension(const QString& path);

// --- Enabling and showing the commands ---------------------------------------------------
// What the rules read, as the screen holds it at the moment.
struct PrintParmsState {
    bool runMode = false;
    int gradeId = 0;
    bool gradeChanged = false;       // the grade's IsChanged
    QString labelFormatFile;         // the grade's LabelFormatFile
    QString prizedCompanyText;       // txtPrizedCompany
    QString prizedGradeText;         // txtPrizedGrade
    int stageId = 0;                 // the stage's PrizedHeaderStageId (0: none loaded)
    QString stagePrizingStatus;      // the stage's PrizingStatus
    int profileRows = 0;             // rows of fpcContainerProfile
    int profileSelectedIndex = -1;   // its selected row
    int printerRows = 0;             // rows of cboPrinters
    QString copiesText;              // txtCopies
    QString setLastRetagText;        // txtSetLastRetag
    bool stationRetagFound = false;  // StationRetagFound
    int stationLastRetag = 0;        // StationLastRetag
    bool startCaseNote = false;      // InitCaseFields' start-case note
};

// What the rules answer, rule by rule.
struct PrintParmsControls {
    bool gradeLookupEnabled = true;  // false in run mode
    bool saveEnabled = false;
    bool setEnabled = false;
    bool addEnabled = false;
    bool printPossible = false;
    bool printEnabled = false;
    bool stemLabelEnabled = false;  // Print as it stood before the "SELECT" row rule
    bool sampleEnabled = false;
    bool printFrameEnabled = false;
    QString printFrameCaption;
    bool formatLabelRed = false;
    bool retagShown = false;
};

PrintParmsControls ApplyRefreshRules(const PrintParmsState& state);

// --- Print messages ----------------------------------------------------------------------
// Case numbers as a short list: runs of consecutive numbers as "first-last", at most
// maxPieces pieces, then "...". "5003, 5005-5007, 5010".
QString CaseNumbersText(const QList<int>& sortedNumbers, int maxPieces = 10);
// The question asked before printing a range in which some cases are deleted.
QString DeletedCasesQuestion(const QList<int>& deletedNumbers, int howMany, int copies);
// The message of a range in which every case is deleted.
QString AllCasesDeletedMessage(int howMany);
// The message of a case label job that did not print, with the dispatcher's reason.
QString CaseLabelsNotPrintedMessage(int firstCase, int lastCase, const QString& reason);
QString SampleNotPrintedMessage(const QString& reason);

// The copies rule the screen shares with the dispatcher (kMaxLabelCopies, LabelCopiesAllowed):
// the message that refuses what Copies holds, nothing when it is a count a label job takes.
// "Please Specify A Valid Number Of Copies!" for an empty box, a text that is not a whole
// number, and 0; "Copies Must Be A Whole Number From 1 To 999!" for a whole number above 999
// (also one beyond the 32-bit range).
std::optional<QString> CopiesRefusal(const QString& copiesText);
