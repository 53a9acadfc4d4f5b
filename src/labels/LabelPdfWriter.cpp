/*
 * Writes a PDF of labels object by object straight to a QIODevice, noting each object's byte
 * offset for the cross-reference table that Finish writes at the end. The constructor reserves the
 * catalog, page tree, resources and info objects and writes the header and info. Optionally,
 * BeginShared, drawing calls and EndShared put a shared part into a form XObject. Then each label
 * takes BeginLabel, drawing calls (Line, Outline, FillRects, Glyphs) and EndLabel, which writes
 * one compressed content stream and a page object per copy. Fonts and their used glyphs are
 * collected as runs arrive, and Finish embeds TrueType subsets before writing resources, page
 * tree, catalog, xref and trailer.
 */
#include "LabelPdfWriter.h"

#include <QIODevice>
#include <QPainterPath>
#include <QRawFont>
#include <QRegularExpression>

#include <zlib.h>

#include <algorithm>
#include <charconv>
#include <cmath>

namespace {

// 72 points per inch over 25.4 mm per inch; a 100 mm label is about 283.46 pt.
constexpr double kPointsPerMm = 72 / 25.4;
// Layout coordinates are dots at 1200 per inch, so one dot is 0.06 pt.
constexpr double kPointsPerLayoutDot = 72.0 / 1200;

// Appends a number (at most two decimals, no trailing zeros) and a blank, without a
// temporary.
void Put(QByteArray& content, double value) {
    char buffer[40];
    const auto result =
        std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::fixed, 2);
    char* end = result.ptr;
    // Fixed format with two decimals always has a dot, so stripping zeros stops there: 12.50
    // becomes "12.5", and 100.00 becomes "100." and then "100" at the next step.
    while (end[-1] == '0') {
        --end;
    }
    if (end[-1] == '.') {
        --end;
    }
    // A small negative such as -0.001 prints as "-0.00", strips to "-0" and is written as "0".
    if (end - buffer == 2 && buffer[0] == '-' && buffer[1] == '0') {
        buffer[0] = '0';
        end = buffer + 1;
    }
    *end++ = ' ';
    content.append(buffer, end - buffer);
}

// Four upper-case hex digits of the low 16 bits, e.g. 0x41 gives "0041"; used for glyph ids and
// UTF-16 code units.
void PutHex4(QByteArray& content, quint32 value) {
    static const char digits[] = "0123456789ABCDEF";
    const char text[4] = {digits[(value >> 12) & 15], digits[(value >> 8) & 15],
                          digits[(value >> 4) & 15], digits[value & 15]};
    content.append(text, 4);
}

// A number as PDF writes it: at most two decimals, no trailing zeros.
QByteArray Num(double value) {
    // Put's trailing blank is dropped.
    QByteArray text;
    Put(text, value);
    text.chop(1);
    return text;
}

// An indirect reference at generation 0, e.g. 7 gives "7 0 R".
QByteArray Ref(int number) {
    return QByteArray::number(number) + " 0 R";
}

QByteArray Hex4(quint32 value) {
    QByteArray text;
    PutHex4(text, value);
    return text;
}

// Font tables are big-endian; a read running past the table's end yields 0.
quint16 U16(const QByteArray& table, qsizetype at) {
    if (at + 2 > table.size()) {
        return 0;
    }
    return static_cast<quint16>((quint8(table[at]) << 8) | quint8(table[at + 1]));
}

qint16 S16(const QByteArray& table, qsizetype at) {
    return static_cast<qint16>(U16(table, at));
}

quint32 U32(const QByteArray& table, qsizetype at) {
    return (quint32(U16(table, at)) << 16) | U16(table, at + 2);
}

void PutU16(QByteArray& bytes, quint16 value) {
    bytes.append(char(value >> 8)).append(char(value & 0xff));
}

void PutU32(QByteArray& bytes, quint32 value) {
    PutU16(bytes, quint16(value >> 16));
    PutU16(bytes, quint16(value & 0xffff));
}

// Overwrites in place, so at + 1 must lie inside bytes.
void SetU16(QByteArray& bytes, qsizetype at, quint16 value) {
    bytes[at] = char(value >> 8);
    bytes[at + 1] = char(value & 0xff);
}

// The TrueType table checksum: big-endian 32-bit words summed with wraparound, the last word
// padded with zeros; a 5-byte table 00 00 00 01 02 sums to 0x02000001.
quint32 TableChecksum(const QByteArray& table) {
    quint32 sum = 0;
    for (qsizetype i = 0; i < table.size(); i += 4) {
        quint32 word = 0;
        for (int b = 0; b < 4; ++b) {
            word = (word << 8) | (i + b < table.size() ? quint8(table[i + b]) : 0);
        }
        sum += word;
    }
    return sum;
}

// A text for the document's information: UTF-16 with its byte order mark, in hex.
QByteArray TextString(const QString& text) {
    // e.g. "A" gives "<FEFF0041>"; a character beyond the BMP is already two surrogate QChars,
    // each written as its own code unit.
    QByteArray hex = "<FEFF";
    for (const QChar c : text) {
        hex += Hex4(c.unicode());
    }
    return hex + '>';
}

}  // namespace

// One zlib stream for the whole document, reset between the streams it compresses.
struct LabelPdfWriter::Compressor {
    // The fastest level: a label's page is small and much alike, and compressing it harder
    // costs more time than the bytes it saves.
    Compressor() { deflateInit(&stream, Z_BEST_SPEED); }
    ~Compressor() { deflateEnd(&stream); }
    Compressor(const Compressor&) = delete;
    Compressor& operator=(const Compressor&) = delete;

    // deflateReset reuses one stream and sets total_out back to 0. Sizing out by deflateBound lets
    // a single Z_FINISH call produce the whole stream. The returned reference is overwritten by
    // the next call, so it must be written out first.
    const QByteArray& Compress(const QByteArray& data) {
        deflateReset(&stream);
        out.resize(static_cast<qsizetype>(deflateBound(&stream, uLong(data.size()))));
        stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(data.constData()));
        stream.avail_in = uInt(data.size());
        stream.next_out = reinterpret_cast<Bytef*>(out.data());
        stream.avail_out = uInt(out.size());
        deflate(&stream, Z_FINISH);
        out.truncate(static_cast<qsizetype>(stream.total_out));
        return out;
    }

    // Value-initialised, so the allocator fields are null and zlib uses its own.
    z_stream stream{};
    QByteArray out;  // kept, so that its memory serves every stream
};

// A font the document uses: the tables of its file, and the glyphs used so far. TrueType
// fonts (a "glyf" table) are embedded with those glyphs alone; others are drawn as outlines.
struct LabelPdfWriter::Font {
    QRawFont raw;
    bool embedded = false;
    // Object numbers reserved when the font is first met; the objects are written by WriteFont at
    // Finish.
    int type0 = 0, cidFont = 0, descriptor = 0, file = 0, toUnicode = 0;
    QByteArray name;  // its resource name, /F0 ...
    QByteArray postScriptName;
    int unitsPerEm = 1000;
    int numberOfHMetrics = 0;
    int glyphCount = 0;
    QByteArray head, hhea, hmtx, maxp, loca, glyf, os2;
    QList<QPair<QByteArray, QByteArray>> hinting;  // cvt, fpgm, prep as the file has them
    // Indexed by glyph id, glyphCount entries; set by Glyphs and by SubsetFile.
    std::vector<bool> used;

    // hmtx holds numberOfHMetrics four-byte (advance, side bearing) pairs, and later glyphs share
    // the last advance: with 3 metrics, glyph 10 reads metric 2 at byte 8.
    int Advance(quint32 glyph) const {
        if (numberOfHMetrics == 0) {
            return 0;
        }
        const quint32 metric = std::min<quint32>(glyph, quint32(numberOfHMetrics - 1));
        return U16(hmtx, qsizetype(metric) * 4);
    }

    // Where a glyph's outline lies in "glyf".
    QPair<quint32, quint32> GlyphRange(quint32 glyph) const {
        // indexToLocFormat at head offset 50: 1 means 32-bit offsets, otherwise 16-bit offsets
        // stored halved, so 0x0010 means byte 32. A glyph spans [offset(g), offset(g+1)), and
        // equal ends mean an empty glyph.
        const bool longLoca = S16(head, 50) == 1;
        const auto offset = [&](quint32 i) {
            return longLoca ? U32(loca, qsizetype(i) * 4)
                            : quint32(U16(loca, qsizetype(i) * 2)) * 2;
        };
        return {offset(glyph), offset(glyph + 1)};
    }

    // The glyphs used and the glyphs composite ones are made of.
    void AddComponents() {
        for (int glyph = 0; glyph < glyphCount; ++glyph) {
            if (!used[size_t(glyph)]) {
                continue;
            }
            std::vector<quint32> pending{quint32(glyph)};
            while (!pending.empty()) {
                const quint32 current = pending.back();
                pending.pop_back();
                const auto [start, end] = GlyphRange(current);
                // A negative contour count at the glyph's start marks a composite; empty and
                // simple glyphs add nothing.
                if (end <= start || S16(glyf, start) >= 0) {
                    continue;
                }
                // Components start after the 10-byte glyph header. Each holds flags, a glyph
                // index, then arguments of 4 bytes (flag 0x0001) or 2. A scale follows: 2 bytes
                // (0x0008), 4 (0x0040) or 8 (0x0080). Flag 0x0020 means another component follows.
                qsizetype at = start + 10;
                quint16 flags = 0;
                do {
                    flags = U16(glyf, at);
                    const quint16 component = U16(glyf, at + 2);
                    at += 4 + ((flags & 0x0001) ? 4 : 2);
                    at += (flags & 0x0008) ? 2 : (flags & 0x0040) ? 4 : (flags & 0x0080) ? 8 : 0;
                    // Only newly marked glyphs are pushed, so nested composites are followed and
                    // each is walked once.
                    if (component < glyphCount && !used[component]) {
                        used[component] = true;
                        pending.push_back(component);
                    }
                } while ((flags & 0x0020) && at < end);
            }
        }
    }

    // The font file with the used glyphs alone; every other glyph keeps its number and is
    // empty, so the content streams name glyphs as the layout shaped them.
    QByteArray SubsetFile() {
        // Glyph 0 is always kept; Glyphs draws out-of-range ids as glyph 0.
        used[0] = true;
        AddComponents();
        QByteArray newGlyf;
        QByteArray newLoca;
        // One loca entry per glyph plus a final one. An unused glyph gets the same offset as the
        // next glyph, so it is empty. Kept glyphs are padded to 4 bytes.
        for (int glyph = 0; glyph < glyphCount; ++glyph) {
            PutU32(newLoca, quint32(newGlyf.size()));
            if (used[size_t(glyph)]) {
                const auto [start, end] = GlyphRange(quint32(glyph));
                if (end > start) {
                    newGlyf += glyf.mid(start, end - start);
                    while (newGlyf.size() % 4) {
                        newGlyf += '\0';
                    }
                }
            }
        }
        PutU32(newLoca, quint32(newGlyf.size()));
        QByteArray newHead = head;
        // checkSumAdjustment is 32 bits at offset 8, so both halves are zeroed.
        SetU16(newHead, 8, 0);  // checkSumAdjustment, not kept up to date here
        SetU16(newHead, 10, 0);
        SetU16(newHead, 50, 1);  // long offsets in "loca"
        // Codes in the content streams are glyph ids, so these tables and any hinting tables make
        // up the subset.
        QList<QPair<QByteArray, QByteArray>> tables{{"glyf", newGlyf}, {"head", newHead},
                                                    {"hhea", hhea},    {"hmtx", hmtx},
                                                    {"loca", newLoca}, {"maxp", maxp}};
        tables += hinting;
        // The table directory lists tags in ascending byte order; "cvt " sorts before "fpgm".
        std::sort(tables.begin(), tables.end(),
                  [](const auto& a, const auto& b) { return a.first < b.first; });
        QByteArray file;
        const auto count = quint16(tables.size());
        // power is the largest power of two not above count: 9 tables give power 8, log 3,
        // searchRange 128 and rangeShift 9*16-128 = 16.
        quint16 power = 1, log = 0;
        while (power * 2 <= count) {
            power *= 2;
            ++log;
        }
        // sfnt version 1.0, for TrueType outlines.
        PutU32(file, 0x00010000);
        PutU16(file, count);
        PutU16(file, quint16(power * 16));
        PutU16(file, log);
        PutU16(file, quint16(count * 16 - power * 16));
        // Tables start after the 12-byte header and 16 bytes per directory entry. Each offset
        // advances by the length rounded up to 4, matching the padding written below, while the
        // entry keeps the unpadded length.
        quint32 offset = 12 + 16 * quint32(count);
        for (const auto& [tag, table] : tables) {
            file += tag;
            PutU32(file, TableChecksum(table));
            PutU32(file, offset);
            PutU32(file, quint32(table.size()));
            offset += quint32((table.size() + 3) & ~3);
        }
        for (const auto& [tag, table] : tables) {
            file += table;
            while (file.size() % 4) {
                file += '\0';
            }
        }
        return file;
    }
};

LabelPdfWriter::LabelPdfWriter(QIODevice& device, double widthMm, double heightMm,
                               const QString& title)
    : m_device(device),
      m_widthPt(widthMm * kPointsPerMm),
      m_heightPt(heightMm * kPointsPerMm),
      m_compressor(std::make_unique<Compressor>()) {
    // Entry 0 is the xref's free head, so objects number from 1. Reserving numbers here lets every
    // page refer to the page tree and resources, which are written only at Finish.
    m_offsets.push_back(0);
    m_catalog = NewObject();
    m_pageTree = NewObject();
    m_resources = NewObject();
    m_info = NewObject();
    Write("%PDF-1.4\n%\xE2\xE3\xCF\xD3\n");
    StartObject(m_info);
    // Written at once; StartObject records its offset.
    Write("<< /Title " + TextString(title) + " /Creator " + TextString(QStringLiteral("Quillon")) +
          " /Producer " + TextString(QStringLiteral("Tolvane")) + " >>\nendobj\n");
    // Every page: from layout dots, y downwards, to PDF points, y upwards; then the form.
    m_pageObject = "<< /Type /Page /Parent " + Ref(m_pageTree) + " /MediaBox [0 0 " +
                   Num(m_widthPt) + ' ' + Num(m_heightPt) + "] /Resources " + Ref(m_resources) +
                   " /Contents ";
    // Scales by 0.06 with y negated and moves up by the page height, so dot (0, 0) lands at the
    // top left: on a 50 mm label, y = 0 maps to 141.73 pt. The "q" is closed by EndLabel's "Q".
    m_pageStart = "q " + Num(kPointsPerLayoutDot) + " 0 0 " + Num(-kPointsPerLayoutDot) + " 0 " +
                  Num(m_heightPt) + " cm\n";
}

LabelPdfWriter::~LabelPdfWriter() = default;

// Object numbers are indices into m_offsets; -1 marks an object not yet written, which Finish
// lists as free.
int LabelPdfWriter::NewObject() {
    m_offsets.push_back(-1);
    return static_cast<int>(m_offsets.size() - 1);
}

// The offset is the byte count written so far, so this must come right before the object's text.
void LabelPdfWriter::StartObject(int number) {
    m_offsets[size_t(number)] = m_written;
    Write(QByteArray::number(number) + " 0 obj\n");
}

// The count grows even on a short write, so later offsets stay consistent; the failure is only
// reported by Finish.
void LabelPdfWriter::Write(const QByteArray& bytes) {
    if (m_device.write(bytes) != bytes.size()) {
        m_failed = true;
    }
    m_written += bytes.size();
}

const QByteArray& LabelPdfWriter::Compressed(const QByteArray& data) {
    return m_compressor->Compress(data);
}

// Compressing before StartObject makes Length known. packed lives in the compressor's buffer until
// the next Compressed call.
void LabelPdfWriter::WriteStream(int number, const QByteArray& dictionary, const QByteArray& data) {
    const QByteArray& packed = Compressed(data);
    StartObject(number);
    Write("<< " + dictionary + " /Filter /FlateDecode /Length " +
          QByteArray::number(packed.size()) + " >>\nstream\n");
    Write(packed);
    Write("\nendstream\nendobj\n");
}

// Drops whatever content was collected before the shared part.
void LabelPdfWriter::BeginShared() {
    m_content.truncate(0);
}

// BBox is in layout dots because the form is painted inside the page matrix. It shares the pages'
// resources object, so its fonts are listed there.
void LabelPdfWriter::EndShared() {
    m_form = NewObject();
    WriteStream(m_form,
                "/Type /XObject /Subtype /Form /BBox [0 0 " + Num(m_widthPt / kPointsPerLayoutDot) +
                    ' ' + Num(m_heightPt / kPointsPerLayoutDot) + "] /Resources " +
                    Ref(m_resources),
                "0 g 0 G\n" + m_content);
    m_content.truncate(0);
}

// The form, once EndShared has set m_form, is painted first, so each label's own drawing lies over
// it. Colours are then set to black for that drawing.
void LabelPdfWriter::BeginLabel() {
    m_content.truncate(0);
    m_content += m_pageStart;
    if (m_form) {
        m_content += "/Fx Do\n";
    }
    m_content += "0 g 0 G\n";
}

// One content stream serves every copy: copies = 3 writes it once and three page objects referring
// to it; copies of 0 or less add no page.
void LabelPdfWriter::EndLabel(int copies) {
    m_content += "Q\n";
    const int contents = NewObject();
    WriteStream(contents, QByteArray(), m_content);
    m_content.truncate(0);
    const QByteArray page = m_pageObject + Ref(contents) + " >>\nendobj\n";
    for (int copy = 0; copy < copies; ++copy) {
        const int number = NewObject();
        StartObject(number);
        Write(page);
        m_pages.push_back(quint32(number));
    }
}

// Coordinates and width are in dots; the page matrix scales both. Caps are projecting square (2 J)
// and joins bevelled (2 j).
void LabelPdfWriter::Line(const QPointF& from, const QPointF& to, double width) {
    Put(m_content, width);
    m_content += "w 2 J 2 j ";
    Put(m_content, from.x());
    Put(m_content, from.y());
    m_content += "m ";
    Put(m_content, to.x());
    Put(m_content, to.y());
    m_content += "l S\n";
}

// x, y, w, h in dots; with y flipped by the matrix, the box extends down the label from its top
// left corner.
void LabelPdfWriter::Outline(const QRectF& box, double width) {
    Put(m_content, width);
    m_content += "w 2 J 2 j ";
    Put(m_content, box.x());
    Put(m_content, box.y());
    Put(m_content, box.width());
    Put(m_content, box.height());
    m_content += "re S\n";
}

void LabelPdfWriter::FillRects(const QList<QRectF>& rects) {
    // Each rectangle filled on its own: a rasteriser then snaps each one's edges to its grid
    // (poppler does it for a path of one rectangle), so every bar keeps its width at 203 dpi.
    for (const QRectF& r : rects) {
        Put(m_content, r.x());
        Put(m_content, r.y());
        Put(m_content, r.width());
        Put(m_content, r.height());
        m_content += "re f\n";
    }
}

// Keyed by family, style name, weight and style, so runs of one face share a Font and its glyph
// usage accumulates.
LabelPdfWriter::Font& LabelPdfWriter::FontOf(const QRawFont& raw) {
    const QString key = QStringLiteral("%1|%2|%3|%4")
                            .arg(raw.familyName(), raw.styleName())
                            .arg(raw.weight())
                            .arg(int(raw.style()));
    const auto found = m_fontIndex.constFind(key);
    if (found != m_fontIndex.cend()) {
        return *m_fonts[size_t(found.value())];
    }
    auto font = std::make_unique<Font>();
    font->raw = raw;
    font->head = raw.fontTable("head");
    font->hhea = raw.fontTable("hhea");
    font->hmtx = raw.fontTable("hmtx");
    font->maxp = raw.fontTable("maxp");
    font->loca = raw.fontTable("loca");
    font->glyf = raw.fontTable("glyf");
    font->os2 = raw.fontTable("OS/2");
    for (const char* tag : {"cvt ", "fpgm", "prep"}) {
        const QByteArray table = raw.fontTable(tag);
        if (!table.isEmpty()) {
            font->hinting.append({QByteArray(tag), table});
        }
    }
    // The size checks cover each field read later: head up to offset 50, hhea's numberOfHMetrics
    // at 34, maxp's glyph count at 4. A font failing them gets no objects or name, and its runs
    // are drawn as paths.
    font->embedded = !font->glyf.isEmpty() && !font->loca.isEmpty() && font->head.size() >= 54 &&
                     font->hhea.size() >= 36 && font->maxp.size() >= 6;
    if (font->embedded) {
        // unitsPerEm is floored at 16.
        font->unitsPerEm = std::max<int>(16, U16(font->head, 18));
        font->numberOfHMetrics = U16(font->hhea, 34);
        font->glyphCount = U16(font->maxp, 4);
        font->used.assign(size_t(font->glyphCount), false);
        // The name comes from the index in m_fonts, which counts fonts that are not embedded too.
        font->name = "/F" + QByteArray::number(qsizetype(m_fonts.size()));
        font->type0 = NewObject();
        font->cidFont = NewObject();
        font->descriptor = NewObject();
        font->file = NewObject();
        font->toUnicode = NewObject();
        QString base = raw.familyName() + u'-' + raw.styleName();
        base.remove(QRegularExpression(QStringLiteral("[^A-Za-z0-9-]")));
        // A two-letter tag from the font's index (0 gives "AA", 27 gives "AB") after "QLNA". The
        // base keeps letters, digits and hyphens, so "My Font-Bold Italic" becomes
        // "MyFont-BoldItalic".
        const char tag[] = {char('A' + (m_fonts.size() / 26) % 26), char('A' + m_fonts.size() % 26),
                            0};
        font->postScriptName = "QLNA" + QByteArray(tag) + '+' + base.toLatin1();
    }
    m_fontIndex.insert(key, int(m_fonts.size()));
    m_fonts.push_back(std::move(font));
    return *m_fonts.back();
}

// Embedded fonts are shown as text: each glyph id becomes a four-digit code under Identity-H. Each
// new line, a y change of 0.01 dots or more, starts a TJ array with a text matrix "1 0 0 -1 x y"
// that unflips the glyphs under the page's y-down matrix. The font size is the raw font's pixel
// size, in dots.
void LabelPdfWriter::Glyphs(const QGlyphRun& run) {
    const QRawFont raw = run.rawFont();
    Font& font = FontOf(raw);
    if (!font.embedded) {
        GlyphsAsPaths(run);
        return;
    }
    const QList<quint32> glyphs = run.glyphIndexes();
    const QList<QPointF> positions = run.positions();
    if (glyphs.isEmpty()) {
        return;
    }
    const double size = raw.pixelSize();
    m_content += "BT ";
    m_content += font.name;
    m_content += ' ';
    Put(m_content, size);
    m_content += "Tf\n";
    for (qsizetype i = 0; i < glyphs.size(); ++i) {
        // Ids beyond the font's glyph count are drawn as glyph 0.
        const quint32 glyph = glyphs[i] < quint32(font.glyphCount) ? glyphs[i] : 0;
        font.used[glyph] = true;
        const bool sameLine = i > 0 && std::abs(positions[i].y() - positions[i - 1].y()) < 0.01;
        if (!sameLine) {
            if (i > 0) {
                m_content += ">] TJ\n";
            }
            m_content += "1 0 0 -1 ";
            Put(m_content, positions[i].x());
            Put(m_content, positions[i].y());
            m_content += "Tm [<";
        } else {
            // Where the glyph before would leave the pen, against where the layout put this
            // one: the difference, in thousandths of the size, goes between the two.
            const double advance = font.Advance(glyphs[i - 1]) * size / font.unitsPerEm;
            const double shift =
                (advance - (positions[i].x() - positions[i - 1].x())) * 1000 / size;
            if (std::abs(shift) >= 0.5) {
                m_content += '>';
                Put(m_content, std::round(shift));
                m_content += '<';
            }
        }
        PutHex4(m_content, glyph);
    }
    m_content += ">] TJ\nET\n";
}

// Each glyph's outline is filled on its own with the nonzero rule. A curveTo element is followed
// by two data elements, the second control point and the end point, which complete the "c"
// operator.
void LabelPdfWriter::GlyphsAsPaths(const QGlyphRun& run) {
    const QRawFont raw = run.rawFont();
    const QList<quint32> glyphs = run.glyphIndexes();
    const QList<QPointF> positions = run.positions();
    for (qsizetype i = 0; i < glyphs.size() && i < positions.size(); ++i) {
        const QPainterPath path = raw.pathForGlyph(glyphs[i]).translated(positions[i]);
        for (int e = 0; e < path.elementCount(); ++e) {
            const QPainterPath::Element element = path.elementAt(e);
            Put(m_content, element.x);
            Put(m_content, element.y);
            if (element.isMoveTo()) {
                m_content += "m\n";
            } else if (element.isLineTo()) {
                m_content += "l\n";
            } else if (element.isCurveTo() && e + 2 < path.elementCount()) {
                for (const int next : {e + 1, e + 2}) {
                    Put(m_content, path.elementAt(next).x);
                    Put(m_content, path.elementAt(next).y);
                }
                m_content += "c\n";
                e += 2;
            }
        }
        if (path.elementCount() > 0) {
            m_content += "f\n";
        }
    }
}

// Runs at Finish, once every page is written, so used holds every glyph drawn. SubsetFile is
// called first and adds glyph 0 and composite parts, so widths cover them too. W gives "glyph
// [width]" in thousandths of an em: advance 1229 at 2048 units gives 600.
void LabelPdfWriter::WriteFont(Font& font) {
    const QByteArray file = font.SubsetFile();
    const double scale = 1000.0 / font.unitsPerEm;
    // Widths of the glyphs used.
    QByteArray widths = "[";
    for (int glyph = 0; glyph < font.glyphCount; ++glyph) {
        if (font.used[size_t(glyph)]) {
            widths += QByteArray::number(glyph) + " [" +
                      QByteArray::number(qRound(font.Advance(quint32(glyph)) * scale)) + "] ";
        }
    }
    widths += ']';
    // The characters of the glyphs used, for copying text out of the document.
    QHash<quint32, QChar> characters;
    {
        // Every BMP character from space up, surrogates excluded, is mapped through the font's own
        // cmap to find which used glyphs it reaches.
        QString all;
        all.reserve(0xFFFF);
        for (char32_t c = 0x20; c < 0xFFFE; ++c) {
            if (!QChar::isSurrogate(c)) {
                all += QChar(c);
            }
        }
        QList<quint32> glyphs(all.size());
        int count = int(all.size());
        if (font.raw.glyphIndexesForChars(all.constData(), count, glyphs.data(), &count)) {
            // Walking backwards, a glyph reached by several characters ends up mapped to the
            // lowest one, since insert overwrites.
            for (int i = count - 1; i >= 0; --i) {
                if (glyphs[i] != 0 && glyphs[i] < quint32(font.glyphCount) &&
                    font.used[glyphs[i]]) {
                    characters.insert(glyphs[i], all[i]);
                }
            }
        }
    }
    QByteArray cmap =
        "/CIDInit /ProcSet findresource begin\n12 dict begin\nbegincmap\n"
        "/CIDSystemInfo << /Registry (Adobe) /Ordering (UCS) /Supplement 0 >> def\n"
        "/CMapName /Adobe-Identity-UCS def\n/CMapType 2 def\n"
        "1 begincodespacerange\n<0000> <FFFF>\nendcodespacerange\n";
    QList<quint32> mapped = characters.keys();
    std::sort(mapped.begin(), mapped.end());
    // bfchar blocks hold at most 100 entries: 250 mapped glyphs give blocks of 100, 100 and 50.
    for (qsizetype from = 0; from < mapped.size(); from += 100) {
        const qsizetype count = std::min<qsizetype>(100, mapped.size() - from);
        cmap += QByteArray::number(count) + " beginbfchar\n";
        for (qsizetype i = from; i < from + count; ++i) {
            cmap +=
                '<' + Hex4(mapped[i]) + "> <" + Hex4(characters.value(mapped[i]).unicode()) + ">\n";
        }
        cmap += "endbfchar\n";
    }
    cmap += "endcmap\nCMapName currentdict /CMap defineresource pop\nend\nend\n";

    // With Identity-H and a CIDToGIDMap of Identity, a two-byte code in the content is the glyph
    // id itself.
    StartObject(font.type0);
    Write("<< /Type /Font /Subtype /Type0 /BaseFont /" + font.postScriptName +
          " /Encoding /Identity-H /DescendantFonts [" + Ref(font.cidFont) + "] /ToUnicode " +
          Ref(font.toUnicode) + " >>\nendobj\n");
    StartObject(font.cidFont);
    Write("<< /Type /Font /Subtype /CIDFontType2 /BaseFont /" + font.postScriptName +
          " /CIDSystemInfo << /Registry (Adobe) /Ordering (Identity) /Supplement 0 >>"
          " /FontDescriptor " +
          Ref(font.descriptor) + " /CIDToGIDMap /Identity /W " + widths + " >>\nendobj\n");
    // hhea ascender and descender at offsets 4 and 6, scaled to 1000 units. The cap height comes
    // from OS/2 offset 88 when the table is version 2 or later and at least 90 bytes long,
    // otherwise the ascent.
    const double ascent = S16(font.hhea, 4) * scale;
    const double descent = S16(font.hhea, 6) * scale;
    const double capHeight =
        font.os2.size() >= 90 && U16(font.os2, 0) >= 2 ? S16(font.os2, 88) * scale : ascent;
    StartObject(font.descriptor);
    // Flags 32 marks a nonsymbolic font; FontBBox is head's xMin, yMin, xMax, yMax at offsets 36
    // to 42.
    Write("<< /Type /FontDescriptor /FontName /" + font.postScriptName + " /Flags 32 /FontBBox [" +
          Num(S16(font.head, 36) * scale) + ' ' + Num(S16(font.head, 38) * scale) + ' ' +
          Num(S16(font.head, 40) * scale) + ' ' + Num(S16(font.head, 42) * scale) +
          "] /ItalicAngle 0 /Ascent " + Num(ascent) + " /Descent " + Num(descent) + " /CapHeight " +
          Num(capHeight) + " /StemV 80 /FontFile2 " + Ref(font.file) + " >>\nendobj\n");
    // Length1 is the font file's uncompressed length.
    WriteStream(font.file, "/Length1 " + QByteArray::number(file.size()), file);
    WriteStream(font.toUnicode, QByteArray(), cmap);
}

// Resources are written last because the font list is complete only now; every page and the form
// refer to this one object. The Kids list is flushed in chunks of about 64 KiB so a long run does
// not hold it all in memory.
bool LabelPdfWriter::Finish() {
    QByteArray fonts;
    for (auto& font : m_fonts) {
        if (font->embedded) {
            WriteFont(*font);
            fonts += font->name + ' ' + Ref(font->type0) + ' ';
        }
    }
    StartObject(m_resources);
    QByteArray resources = "<< /ProcSet [/PDF /Text] /Font << " + fonts + ">>";
    if (m_form) {
        resources += " /XObject << /Fx " + Ref(m_form) + " >>";
    }
    Write(resources + " >>\nendobj\n");
    StartObject(m_pageTree);
    Write("<< /Type /Pages /Count " + QByteArray::number(qsizetype(m_pages.size())) + " /Kids [");
    QByteArray kids;
    for (size_t i = 0; i < m_pages.size(); ++i) {
        kids += Ref(int(m_pages[i])) + ' ';
        if (kids.size() > 64 * 1024) {
            Write(kids);
            kids.clear();
        }
    }
    Write(kids + "] >>\nendobj\n");
    StartObject(m_catalog);
    Write("<< /Type /Catalog /Pages " + Ref(m_pageTree) + " >>\nendobj\n");
    const qint64 xref = m_written;
    // Each entry is 20 bytes: a 10-digit offset, a 5-digit generation and n or f, each followed by
    // a space and ending in a newline. Reserved numbers never written become free entries.
    QByteArray table =
        "xref\n0 " + QByteArray::number(qsizetype(m_offsets.size())) + "\n0000000000 65535 f \n";
    for (size_t i = 1; i < m_offsets.size(); ++i) {
        table += QByteArray::number(std::max<qint64>(0, m_offsets[i])).rightJustified(10, '0') +
                 (m_offsets[i] >= 0 ? " 00000 n \n" : " 65535 f \n");
        if (table.size() > 64 * 1024) {
            Write(table);
            table.clear();
        }
    }
    Write(table);
    Write("trailer\n<< /Size " + QByteArray::number(qsizetype(m_offsets.size())) + " /Root " +
          Ref(m_catalog) + " /Info " + Ref(m_info) + " >>\nstartxref\n" + QByteArray::number(xref) +
          "\n%%EOF\n");
    // False when any device write came up short.
    return !m_failed;
}
