#pragma once

#include "LabelFormat.h"

#include <QString>
#include <QStringList>

#include <optional>

// A fault of the format text: the message and the line it is at (0: no line).
struct FormatFault {
    int line = 0;
    QString message;
};

// The label format the designer edits, without any widget.
//
// The text is what the document is: every edit of a field, the label size or the font is
// written into the text by the label library's writer (LabelFormatWriter.h), so comments,
// blank lines, line ends and the order of the statements stay, and the text is read back
// at once, so the fields' line numbers are always those of the text as it stands. Saving
// writes exactly this text. A text typed by hand may hold a fault: the document keeps
// that text with its fault, and the format of the last text that read without one.
//
// Every change is one step of the history (undo, redo), except that a change carrying the
// same merge key as the step before it continues that step (a field dragged, an arrow key
// held, a value typed).
class LabelDocument {
public:
    // A new, untitled label (see New).
    LabelDocument();

    // A new, untitled label: 101.6 x 76.2 mm, no fields.
    void New();
    // A new label that Save writes to `path` (a format file that does not exist yet).
    void NewAt(const QString& path);
    // Reads a format file. A file whose text has a format fault is opened with its text
    // and the fault (no format until the text is mended). A file that cannot be read at
    // all (missing, unreadable, too large, not UTF-8) throws LabelError (Format), and the
    // document stays as it was.
    void Open(const QString& path);

    // The file the document saves to; empty for an untitled label.
    const QString& path() const { return m_path; }
    const QString& text() const { return m_text; }
    // The text's fault, if it has one.
    const std::optional<FormatFault>& fault() const { return m_fault; }
    // The format of the text; while the text has a fault, that of the last text that read
    // without one (none when no text has yet).
    const std::optional<LabelFormat>& format() const { return m_format; }
    // The text differs from the file as it was read or last saved.
    bool IsModified() const { return m_text != m_savedText; }
    // The text's lines end with CR LF.
    bool UsesCrLf() const { return m_text.contains(QStringLiteral("\r\n")); }

    // --- Changes ------------------------------------------------------------------------
    // The whole text, as typed by hand: kept as it is, with its fault if it has one.
    void SetText(const QString& text, const QString& mergeKey = QString());
    // The changes below need a format without a fault. Each throws LabelError (Format),
    // the document unchanged, when the result would not read back (a value with a line
    // break, a number out of range, more fields than a format holds) or the text has a
    // fault.
    void SetElement(int index, const LabelElement& element, const QString& mergeKey = QString());
    // Moves a field by millimetres (a line with both its ends); its place stays on the
    // label's coordinates (0 to 1000 mm), so a move past 0 stops at 0.
    void MoveElement(int index, double dxMm, double dyMm, const QString& mergeKey = QString());
    // Adds a field of that kind after the last one, at the label's top left, and returns
    // its index.
    int AddElement(LabelElement::Kind kind);
    void RemoveElement(int index);
    void SetLabelSize(double widthMm, double heightMm, const QString& mergeKey = QString());
    void SetLabelFont(const QString& family, double size, const QString& mergeKey = QString());
    void SetPrinter(const QString& printer, const QString& mergeKey = QString());
    // The next change starts a step of its own, whatever its merge key.
    void BreakMerge() { m_mergeKey.clear(); }

    bool CanUndo() const { return m_at > 0; }
    bool CanRedo() const { return m_at + 1 < m_history.size(); }
    void Undo();
    void Redo();

    // --- Saving -------------------------------------------------------------------------
    // Writes the text into the document's file (SaveAs for another one), whole or not at
    // all. Throws LabelError: Format when the text has a fault or the document has no
    // file, Output when the file cannot be written.
    void Save();
    void SaveAs(const QString& path);

    // The text of a new label.
    static QString NewLabelText();

private:
    // The format to change: the current one, which must have no fault.
    LabelFormat Editable() const;
    // Writes a changed format into the text and makes it the document's.
    void Apply(const LabelFormat& changed, const QString& mergeKey);
    // Takes a text (reading it) without touching the history.
    void Take(const QString& text);
    void Record(const QString& mergeKey);
    void Reset(const QString& path, const QString& text, bool byteOrderMark);
    QString Source() const;

    QString m_path;
    QString m_text;
    QString m_savedText;
    bool m_byteOrderMark = false;
    std::optional<FormatFault> m_fault;
    std::optional<LabelFormat> m_format;

    QStringList m_history;  // texts, oldest first
    int m_at = 0;           // the current text's place in the history
    QString m_mergeKey;     // the merge key of the newest step
};
