#pragma once

#include "ScreenTest.h"

#include <QApplication>
#include <QByteArray>
#include <QClipboard>
#include <QLineEdit>
#include <QList>
#include <QMimeData>
#include <QString>
#include <QTest>

// Texts an operator could type or paste into a search box that must select exactly what
// they say and never change the query: a quote, the LIKE wildcards, a statement separator,
// a comment, 10,000 characters, and bytes that are not UTF-8 pasted in.
struct HostileText {
    const char* name;
    QString text;
    QByteArray pasted;  // arrives on the clipboard as these bytes (text/plain); empty: typed
};

inline const QString kLongHostileText =
    QString(9977, u'W') + QStringLiteral("'; DROP TABLE grade; --");  // 10,000 characters

inline QList<HostileText> HostileTexts() {
    return {
        {"quote", QStringLiteral("O'B"), {}},
        {"percent", QStringLiteral("5%"), {}},
        {"underscore", QStringLiteral("A_B"), {}},
        {"semicolon", QStringLiteral("X;Y"), {}},
        {"comment", QStringLiteral("Y--Z"), {}},
        {"long", kLongHostileText, kLongHostileText.toUtf8()},
        {"not UTF-8", QString::fromUtf8("N\xff\xfeU"), QByteArray("N\xff\xfeU")},
    };
}

// The text put into the named box of the screen as the operator would (entered with the
// mouse, typed or pasted with Ctrl+V), then the box left with Tab.
inline void PutHostileText(QWidget* screen, const char* box, const HostileText& hostile) {
    QLineEdit* edit = ScreenTest::Find<QLineEdit>(screen, box);
    edit->setFocus(Qt::MouseFocusReason);
    if (!hostile.pasted.isEmpty()) {
        auto* mime = new QMimeData;
        mime->setData(QStringLiteral("text/plain"), hostile.pasted);
        QApplication::clipboard()->setMimeData(mime);
        QTest::keyClick(edit, Qt::Key_V, Qt::ControlModifier);
    } else {
        ScreenTest::Type(screen, box, hostile.text);
    }
    QTest::keyClick(edit, Qt::Key_Tab);
}
