#pragma once

#include <QByteArray>
#include <QMap>
#include <QString>
#include <QStringList>

// Helpers for tests that work on real files in a temporary folder.
namespace TestFiles {
void write(const QString& path, const QByteArray& bytes);
QByteArray read(const QString& path);
// Every file below folder with its bytes, to check that nothing was changed.
QMap<QString, QByteArray> snapshot(const QString& folder);
// Entries of the system temporary folder that a join or an export leaves behind.
QStringList leftoversInTemp();
// A zip archive of these entries, stored uncompressed: a hand-made workbook whose
// every byte the test chooses.
void writeZip(const QString& path, const QMap<QString, QByteArray>& entries);
} // namespace TestFiles
