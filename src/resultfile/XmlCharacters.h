#pragma once

#include <QString>
#include <QStringView>

// Both result formats are XML, and XML 1.0 carries no control character but tab, line
// feed and carriage return, neither U+FFFE nor U+FFFF, and no half of a surrogate pair
// without the other: one of them written raw makes the file not well-formed, and a
// reader refuses it or stops reading at it, rows short. They are left out of every text
// and sheet name the result files write, and counted, so that both formats lose the
// same characters and the loss is told.

// Whether the UTF-16 unit at `at` of text belongs to a character XML carries.
inline bool XmlCarries(QStringView text, qsizetype at) {
    const char16_t c = text[at].unicode();
    if (c >= 0x20 && c < 0xD800)
        return true;
    if (c < 0x20)
        return c == u'\t' || c == u'\n' || c == u'\r';
    if (c >= 0xE000)
        return c != 0xFFFE && c != 0xFFFF;
    if (c < 0xDC00) // the first half of a pair, whole only with the second after it
        return at + 1 < text.size() && text[at + 1].isLowSurrogate();
    return at > 0 && text[at - 1].isHighSurrogate();
}

// The characters left out of the texts of a file so far: how many, and the first.
struct LeftOutTally {
    qint64 count = 0;
    char16_t first = 0;

    void note(char16_t c) {
        if (count++ == 0)
            first = c;
    }
};

// text without the characters XML cannot carry, each noted in tally; the text itself,
// not a copy, when it holds none.
QString XmlCarried(const QString& text, LeftOutTally& tally);
