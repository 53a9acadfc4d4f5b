/*
 * Keeps a label format as its text and reads the text again after every change, so the format, its
 * fault and the fields' line numbers follow the text. A field edit copies the last good format
 * (Editable), changes the copy and hands it to Apply. Apply writes it as text, takes it back with
 * Take, and lets Record decide whether it is a new step of the history or continues the newest
 * one. Undo and Redo only Take a text from the history; New, NewAt and Open all end in Reset,
 * which starts the history afresh.
 */
#include "LabelDocument.h"

#include "LabelError.h"
#include "LabelFormatWriter.h"

#include <QFile>
#include <QStringDecoder>

#include <algorithm>
#include <cmath>

namespace {

// The coordinates a format holds (docs/label-format.md).
constexpr double kMaxCoordinateMm = 1000;

// A place after a move: the binary noise of adding tenths taken off (5 + 0.1 is 5.1, not
// 5.1000000000000005), so the file shows the number the operator meant.
double Tidy(double mm) {
    // Rounds to a millionth of a millimetre: 5.1000000000000005 gives 5100000.0000000005, rounded
    // 5100000, back to 5.1.
    return std::round(mm * 1e6) / 1e6;
}

// How far a field may move along one axis, from `low` and `high` (its smallest and largest
// coordinate on that axis), so that it stays on the label's coordinates.
double AllowedMove(double delta, double low, double high) {
    // The delta is held between -low and 1000 - high: a line from x 3 to 50 moved by -10 gets -3
    // (its start lands on 0), and moved by +960 gets 950.
    return std::clamp(delta, -low, kMaxCoordinateMm - high);
}

// The text of a file that reads as text (UTF-8, as the label library reads it), with
// whether it starts with a byte order mark.
QString ReadText(const QString& path, bool& byteOrderMark) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        throw LabelError(
            LabelError::Kind::Format,
            QStringLiteral("Cannot read label format %1: %2").arg(path, file.errorString()));
    }
    const QByteArray bytes = file.read(kMaxLabelFormatBytes);
    byteOrderMark = bytes.startsWith("\xEF\xBB\xBF");
    QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    return decoder(bytes);
}

// The error Editable throws while the text has a fault; it carries the fault's line.
LabelError NeedsGoodText(const FormatFault& fault) {
    return LabelError(
        LabelError::Kind::Format,
        QStringLiteral("The format text has a fault at line %1; mend it first.").arg(fault.line),
        fault.line);
}

}  // namespace

LabelDocument::LabelDocument() {
    New();
}

QString LabelDocument::NewLabelText() {
    return QStringLiteral("tolvane-label version=1\nlabel width=101.6 height=76.2\n");
}

void LabelDocument::New() {
    Reset(QString(), NewLabelText(), false);
}

void LabelDocument::NewAt(const QString& path) {
    Reset(path, NewLabelText(), false);
}

void LabelDocument::Open(const QString& path) {
    QString text;
    bool byteOrderMark = false;
    try {
        // The library's reader goes first, and only a failure at a line leads to the raw text
        // being read. Either way Reset comes last, so a rethrow here or a throw from ReadText
        // leaves the old file, text and history in place.
        const LabelFormat format = LoadLabelFormat(path);
        text = format.original.text;
        byteOrderMark = format.original.byteOrderMark;
    } catch (const LabelError& error) {
        // A fault at a line: the file is text, which opens with its fault for mending. A
        // file that is not text at all cannot be opened.
        if (error.line() == 0) {
            throw;
        }
        text = ReadText(path, byteOrderMark);
    }
    Reset(path, text, byteOrderMark);
}

void LabelDocument::Reset(const QString& path, const QString& text, bool byteOrderMark) {
    m_path = path;
    m_byteOrderMark = byteOrderMark;
    // Take keeps the old format when the new text has a fault, so clearing it first stops the
    // previous label's format surviving beside a faulty new text.
    m_format.reset();
    Take(text);
    m_savedText = text;
    m_history = QStringList{text};
    m_at = 0;
    m_mergeKey.clear();
}

QString LabelDocument::Source() const {
    return m_path.isEmpty() ? QStringLiteral("(untitled)") : m_path;
}

void LabelDocument::Take(const QString& text) {
    m_text = text;
    // On success the format and the fault both follow the text; on a fault only the fault changes,
    // and m_format stays that of the last good text.
    try {
        m_format = ParseLabelFormat(text, Source());
        m_fault.reset();
    } catch (const LabelError& error) {
        m_fault = FormatFault{error.line(), error.message()};
    }
}

void LabelDocument::Record(const QString& mergeKey) {
    // An unchanged text records nothing and keeps the merge key, so a drag that has not moved yet
    // still merges later.
    if (m_history[m_at] == m_text) {
        return;
    }
    // Only the same non-empty key continues a step, and only the newest step that is not the
    // first, so the opened text is never overwritten. Example: [A, B] at 1 with key drag-3, then
    // text C with drag-3, gives [A, C].
    const bool continues =
        !mergeKey.isEmpty() && mergeKey == m_mergeKey && m_at > 0 && m_at == m_history.size() - 1;
    if (continues) {
        m_history[m_at] = m_text;
        // A step that came back to where it started is no step.
        if (m_history[m_at] == m_history[m_at - 1]) {
            // If C equals A the pair becomes [A] at 0, and the cleared key makes the next drag a
            // new step.
            m_history.removeLast();
            --m_at;
            m_mergeKey.clear();
            return;
        }
    } else {
        // A change made after an undo drops the steps that could have been redone.
        m_history.resize(m_at + 1);
        m_history << m_text;
        ++m_at;
    }
    m_mergeKey = mergeKey;
}

LabelFormat LabelDocument::Editable() const {
    if (m_fault) {
        throw NeedsGoodText(*m_fault);
    }
    return *m_format;
}

void LabelDocument::Apply(const LabelFormat& changed, const QString& mergeKey) {
    // Writing comes before any member changes, so a throw from the writer leaves text and history
    // as they were.
    const QString text = WriteLabelFormat(changed);
    Take(text);
    Record(mergeKey);
}

void LabelDocument::SetText(const QString& text, const QString& mergeKey) {
    Take(text);
    Record(mergeKey);
}

void LabelDocument::SetElement(int index, const LabelElement& element, const QString& mergeKey) {
    LabelFormat format = Editable();
    if (index < 0 || index >= format.elements.size()) {
        return;
    }
    LabelElement changed = element;
    // The given element's line number is not used; the field keeps the one the text gives it.
    changed.lineNumber = format.elements[index].lineNumber;
    format.elements[index] = changed;
    Apply(format, mergeKey);
}

void LabelDocument::MoveElement(int index, double dxMm, double dyMm, const QString& mergeKey) {
    LabelFormat format = Editable();
    if (index < 0 || index >= format.elements.size()) {
        return;
    }
    LabelElement& element = format.elements[index];
    const bool line = element.kind == LabelElement::Kind::Line;
    // A line is bounded by both its ends on each axis, and both ends get the same delta, so it
    // keeps its shape: x 3 to 50 moved by -10 ends at 0 to 47.
    const double dx =
        line ? AllowedMove(dxMm, std::min(element.x, element.x2), std::max(element.x, element.x2))
             : AllowedMove(dxMm, element.x, element.x);
    const double dy =
        line ? AllowedMove(dyMm, std::min(element.y, element.y2), std::max(element.y, element.y2))
             : AllowedMove(dyMm, element.y, element.y);
    element.x = Tidy(element.x + dx);
    element.y = Tidy(element.y + dy);
    if (line) {
        element.x2 = Tidy(element.x2 + dx);
        element.y2 = Tidy(element.y2 + dy);
    }
    Apply(format, mergeKey);
}

int LabelDocument::AddElement(LabelElement::Kind kind) {
    LabelFormat format = Editable();
    LabelElement element;
    element.kind = kind;
    element.x = 5;
    element.y = 5;
    switch (kind) {
        case LabelElement::Kind::Text:
            element.value = ParseTemplate(QStringLiteral("Text"));
            break;
        case LabelElement::Kind::Barcode:
            element.w = 60;
            element.h = 20;
            element.value = ParseTemplate(QStringLiteral("123456"));
            break;
        case LabelElement::Kind::Line:
            element.x2 = 45;
            element.y2 = 5;
            break;
        case LabelElement::Kind::Box:
            element.w = 40;
            element.h = 20;
            break;
    }
    format.elements << element;
    Apply(format, QString());
    return static_cast<int>(m_format->elements.size()) - 1;
}

void LabelDocument::RemoveElement(int index) {
    LabelFormat format = Editable();
    if (index < 0 || index >= format.elements.size()) {
        return;
    }
    format.elements.removeAt(index);
    Apply(format, QString());
}

void LabelDocument::SetLabelSize(double widthMm, double heightMm, const QString& mergeKey) {
    LabelFormat format = Editable();
    format.widthMm = widthMm;
    format.heightMm = heightMm;
    Apply(format, mergeKey);
}

void LabelDocument::SetLabelFont(const QString& family, double size, const QString& mergeKey) {
    LabelFormat format = Editable();
    format.fontFamily = family;
    format.fontSize = size;
    Apply(format, mergeKey);
}

void LabelDocument::SetPrinter(const QString& printer, const QString& mergeKey) {
    LabelFormat format = Editable();
    format.printer = printer;
    Apply(format, mergeKey);
}

void LabelDocument::Undo() {
    if (!CanUndo()) {
        return;
    }
    // The history text is taken without Record, and the key is cleared so the next change is a
    // step of its own.
    Take(m_history[--m_at]);
    m_mergeKey.clear();
}

void LabelDocument::Redo() {
    if (!CanRedo()) {
        return;
    }
    Take(m_history[++m_at]);
    m_mergeKey.clear();
}

void LabelDocument::Save() {
    if (m_path.isEmpty()) {
        throw LabelError(LabelError::Kind::Format,
                         QStringLiteral("The label has no file yet: save it under a name."));
    }
    SaveAs(m_path);
}

void LabelDocument::SaveAs(const QString& path) {
    LabelFormat format = Editable();
    format.original.byteOrderMark = m_byteOrderMark;
    const LabelFormat saved = SaveLabelFormat(format, path);
    // The path changes only after SaveLabelFormat returns, so a failed save keeps the old file
    // name.
    m_path = path;
    m_mergeKey.clear();
    // A saved text that differs from the one in hand becomes a step of its own, which can be
    // undone.
    if (saved.original.text != m_text) {
        Take(saved.original.text);
        Record(QString());
    } else {
        Take(m_text);  // the fields' source is the new file
    }
    m_savedText = m_text;
}
