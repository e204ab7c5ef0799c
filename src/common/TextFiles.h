#pragma once

#include <QString>
#include <QStringView>
#include <functional>

// Reading and writing whole text files, a slice at a time, so a large text and its
// bytes are never both whole in memory.

// The whole text of a file: "" when it does not exist or is empty. A file that
// starts with a UTF-16 byte-order mark is read as UTF-16 (the mark dropped); any
// other as UTF-8 when valid, else as Windows-1252. Throws when it cannot be read.
QString ReadTextFile(const QString& path);

// The same text handed to take() a slice at a time. When the file turns out not to
// be UTF-8 part-way, restart() is called and the whole text is handed over again,
// read as Windows-1252. Nothing is handed over for a file that does not exist.
void ReadTextFileSlices(const QString& path, const std::function<void()>& restart,
                        const std::function<void(QStringView)>& take);

// Writes text as UTF-8. Throws when the file cannot be written.
void WriteTextFile(const QString& path, const QString& text);
