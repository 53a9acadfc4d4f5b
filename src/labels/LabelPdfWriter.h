#pragma once

#include <QByteArray>
#include <QGlyphRun>
#include <QHash>
#include <QList>
#include <QPointF>
#include <QRectF>
#include <QString>

#include <deque>
#include <memory>
#include <vector>

class QIODevice;

// A PDF document of labels, written straight into a device as the labels come, for a job of
// any size. It does what a general PDF writer does not do for such a job:
//   - what every label shows alike (its frame, lines and captions) is written once, as a
//     form, and every page shows that form;
//   - a label's copies are pages that share the label's one content stream;
//   - every stream is compressed by one compressor, reset between streams;
//   - text is written as the glyphs the layout shaped, and each font is embedded once, at the
//     end, with only the glyphs the document used.
// Coordinates are layout dots (1/1200 inch) from the label's top left corner, y downwards.
// Besides the object offsets (8 bytes an object: a label's content and a page for each copy)
// and the pages' numbers (4 bytes a page) it keeps nothing of a page once the page is written.
class LabelPdfWriter {
public:
    // Writes the document's header. Nothing is drawn yet.
    LabelPdfWriter(QIODevice& device, double widthMm, double heightMm, const QString& title);
    ~LabelPdfWriter();
    LabelPdfWriter(const LabelPdfWriter&) = delete;
    LabelPdfWriter& operator=(const LabelPdfWriter&) = delete;

    // What is drawn between BeginShared and EndShared is the form every page shows.
    void BeginShared();
    void EndShared();
    // What is drawn between BeginLabel and EndLabel is one label's own; EndLabel writes it and
    // `copies` pages that show it.
    void BeginLabel();
    void EndLabel(int copies);

    void Line(const QPointF& from, const QPointF& to, double width);
    void Outline(const QRectF& box, double width);
    void FillRects(const QList<QRectF>& rects);
    void Glyphs(const QGlyphRun& run);

    // Writes the fonts, the page tree and the cross-reference table. False when the device
    // did not take everything written.
    bool Finish();
    bool failed() const { return m_failed; }

private:
    struct Font;
    Font& FontOf(const QRawFont& raw);
    void GlyphsAsPaths(const QGlyphRun& run);
    int NewObject();
    void StartObject(int number);
    void Write(const QByteArray& bytes);
    void WriteStream(int number, const QByteArray& dictionary, const QByteArray& data);
    const QByteArray& Compressed(const QByteArray& data);
    void WriteFont(Font& font);

    QIODevice& m_device;
    double m_widthPt;
    double m_heightPt;
    qint64 m_written = 0;
    bool m_failed = false;
    // Per object number (1-based; 0 unused), and the page objects in order. In blocks: a
    // million labels grow them without ever copying them whole.
    std::deque<qint64> m_offsets;
    std::deque<quint32> m_pages;
    int m_catalog = 0, m_pageTree = 0, m_resources = 0, m_info = 0, m_form = 0;
    QByteArray m_content;     // the stream being drawn
    QByteArray m_pageStart;   // what every page's content starts with
    QByteArray m_pageObject;  // a page object up to its contents
    std::vector<std::unique_ptr<Font>> m_fonts;
    QHash<QString, int> m_fontIndex;
    struct Compressor;
    std::unique_ptr<Compressor> m_compressor;
};
