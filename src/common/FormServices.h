#pragma once

#include "Text.h"

#include <QString>

#include <cstdint>
#include <optional>

class QAbstractButton;
class QLineEdit;
class QWidget;

// --- Busy pointer, nesting -------------------------------------------------------------
void BeginBusy();
void EndBusy();
std::int16_t BusyCount();

// The busy pointer for one scope: BeginBusy now, EndBusy at Release() or when the scope
// ends, whichever comes first (so a step that throws never leaves the hourglass on).
class BusyScope {
public:
    BusyScope() { BeginBusy(); }
    ~BusyScope() { Release(); }
    BusyScope(const BusyScope&) = delete;
    BusyScope& operator=(const BusyScope&) = delete;

    void Release() {
        if (m_active) {
            m_active = false;
            EndBusy();
        }
    }

private:
    bool m_active = true;
};

// Centres a screen on the screen it is shown on.
void CenterForm(QWidget* form);

// --- Screen parameter table ------------------------------------------------------------
// The hand-over area between an opening screen and the screen it opens (entry 0 is the
// one the program uses). Copied by value in and out of the table.
struct ScreenParms {
    std::int16_t Reserved = 0;  // unused by the program
    std::int32_t Id1 = 0;
    std::int32_t Id2 = 0;
    std::int32_t Id3 = 0;
    std::int32_t Id4 = 0;  // unused by the program
    std::int32_t Id5 = 0;  // unused by the program
    QString Text1;
    QString Text2;
    QString Text3;            // unused by the program
    QString Text4;            // unused by the program
    std::int16_t Result = 0;  // 1 confirmed, 2 cancelled, 0 in a cleared record
    std::int32_t ResultId = 0;

    bool operator==(const ScreenParms&) const = default;
};

constexpr int kScreenParmsEntries = 4;
constexpr std::int16_t kResultConfirmed = 1;
constexpr std::int16_t kResultCancelled = 2;

void ClearScreenParms(ScreenParms& parms);
// entry 0 to 3; a put outside that range is ignored, a get outside it gives a cleared record.
void PutScreenParms(const ScreenParms& parms, int entry = 0);
void GetScreenParms(ScreenParms& parms, int entry = 0);
void ResetScreenParmsTable();  // every entry cleared (tests)

// A screen's answer: entry 0 cleared, with Result (kResultConfirmed or kResultCancelled)
// and ResultId set.
void AnswerScreen(std::int16_t result, std::int32_t resultId = 0);

// --- Item data of lists ----------------------------------------------------------------
// MultiColumnList, MultiColumnCombo, QListWidget or QComboBox: the item data of the
// selected row (a multi-column control also makes it its current row); -1 when nothing
// is selected or for any other widget.
int GetSelectedItemData(QWidget* list);
// The first row whose item data equals value, or -1 (a multi-column control is left with
// its current row on the found row, or on its last row when none matched).
int FindItemDataIndex(QWidget* list, int value);

// --- Text box input helpers ------------------------------------------------------------
// Key filter option bits.
enum KeyFilterOption : int {
    kfDigits = 1,
    kfLetters = 2,
    kfBlank = 4,
    kfUpperCase = 8,
    kfDecimalPoint = 16,
    kfNoBlank = 32,
    kfMinus = 64,
    kfAnyKey = 256,
};
constexpr int kKeyBackspace = 8;

// Caret to the start; an empty box is filled with blanks (its maximum length when set,
// else 6) and all of it selected; the box becomes the remembered focus box.
void SelectAllOnFocus(QLineEdit* box);
// The remembered focus box (null when none) and forgetting it (tests, closing screens).
QLineEdit* RememberedFocusBox();
void ForgetFocusBox();

// The key to let through for `key` typed in `box` (0 drops it). `text` is the text in
// which to look for a decimal point (option 16 needs it).
int KeyFilter(QLineEdit* box, int key, int options,
              const std::optional<QString>& text = std::nullopt);

// One-line wiring for screens: runs SelectAllOnFocus when the box gets the focus (also
// after a mouse click), and KeyFilter on every typed character.
void InstallSelectAllOnFocus(QLineEdit* box);
void InstallKeyFilter(QLineEdit* box, int options);

// Escape (without a modifier) presses the button: a screen's Close or Cancel.
void InstallEscapeButton(QWidget* screen, QAbstractButton* button);

// --- General services ------------------------------------------------------------------
// Raises and activates the window (restored when minimised). Returns whether it is the
// active window afterwards; a window manager's focus-stealing prevention may refuse.
bool BringWindowToFront(QWidget* window);

// A numeric text with exactly two decimals ("12.5" -> "12.50", ".456" -> "0.46"), a half
// rounded away from zero; an empty text when the text is not numeric.
QString FormatTwoDecimals(const QString& text);

// The system's default printer name; empty when there is no default printer.
QString DefaultPrinterName();
