#pragma once

#include <QByteArray>
#include <QMap>
#include <QString>
#include <QStringList>

#include "calc/CsvRows.h"

// Helpers for tests that work on real files in a temporary folder.
namespace TestFiles {
void write(const QString& path, const QByteArray& bytes);
QByteArray read(const QString& path);
// Every file below folder with its bytes, to check that nothing was changed.
QMap<QString, QByteArray> snapshot(const QString& folder);
// Entries of the system temporary folder that a join or an export leaves behind.
QStringList leftoversInTemp();
// A zip archive of these entries, stored as they are or deflated: a hand-made workbook
// whose every byte the test chooses.
void writeZip(const QString& path, const QMap<QString, QByteArray>& entries, bool deflate = false);
// Spoils a few bytes in the middle of one member's data, as a bad disk or a cut
// download would; the archive's directory stays as it was.
void damageZipMember(const QString& path, const QString& member);
} // namespace TestFiles

// The whole text of a file as the join reads it (see TextFileReader): "" when it does
// not exist or is empty.
QString ReadTextFile(const QString& path);

// Rows as CSV text that SplitRowsAndCells cuts back into the same rows: every cell
// quoted, inner quotes doubled, a line feed after each row (as the fake office stores).
QString CsvText(const CsvRows& rows);
