#pragma once

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>
#include <cstddef>
#include <cstdint>

// What the fuzz targets share: a private folder for the files they write and read, and
// the check that ends a run when a property that must hold does not, so that libFuzzer
// keeps the input that broke it.

// A folder of this process's own, removed at its normal end.
QString FuzzFolder();

// Writes bytes to a file of the fuzz folder, replacing it, and returns its path.
QString WriteFuzzFile(const QString& name, const QByteArray& bytes);

// The input's bytes as they came.
inline QByteArray FuzzBytes(const uint8_t* data, size_t size) {
    return QByteArray(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
}

// A text of fields for the readers of CSV: its first byte chooses the separator (comma,
// semicolon, tab or bar, by its two lowest bits) and a flag (its third bit), the rest is
// the text, read as UTF-8. Nothing for no bytes.
struct SeparatedText {
    QChar separator;
    bool flag = false;
    QString text;
};
inline bool SeparatedTextOf(const uint8_t* data, size_t size, SeparatedText& out) {
    if (size == 0)
        return false;
    static const QChar Separators[] = {u',', u';', u'\t', u'|'};
    out.separator = Separators[data[0] % 4];
    out.flag = (data[0] & 4) != 0;
    out.text = QString::fromUtf8(reinterpret_cast<const char*>(data) + 1,
                                 static_cast<qsizetype>(size - 1));
    return true;
}

// Rows shown for a failure's message: each row a line, its cells in brackets, the first
// few only.
QString ShownRows(const QList<QStringList>& rows);

// Ends the run with what was expected and what came, printed (abort: libFuzzer stores
// the input as a crash).
[[noreturn]] void FuzzFailure(const char* file, int line, const char* property,
                              const QString& detail);

#define FUZZ_CHECK(property, detail)                                                               \
    do {                                                                                           \
        if (!(property))                                                                           \
            FuzzFailure(__FILE__, __LINE__, #property, (detail));                                  \
    } while (false)
