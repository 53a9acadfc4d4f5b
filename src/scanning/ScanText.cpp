#include "ScanText.h"

#include <QStringDecoder>

namespace {

constexpr char16_t ControlPicturesBase = 0x2400;  // U+2400 SYMBOL FOR NULL
constexpr char16_t DeletePicture = 0x2421;        // U+2421 SYMBOL FOR DELETE

}  // namespace

QString ScanTextFromBytes(const QByteArray& bytes) {
    // A byte order mark is kept as a character too: nothing is dropped.
    QStringDecoder utf8(QStringDecoder::Utf8,
                        QStringDecoder::Flag::Stateless | QStringDecoder::Flag::ConvertInitialBom);
    QString text = utf8.decode(bytes);
    if (utf8.hasError())
        text = QString::fromLatin1(bytes);
    return VisibleControls(text);
}

QString VisibleControls(const QString& text) {
    QString visible = text;
    for (QChar& c : visible) {
        const char16_t u = c.unicode();
        if (u < 0x20)
            c = QChar(static_cast<char16_t>(ControlPicturesBase + u));
        else if (u == 0x7F)
            c = QChar(DeletePicture);
    }
    return visible;
}
