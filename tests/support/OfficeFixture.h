#pragma once

#include "calc/Calc.h"
#include "office/DesktopContents.h"

#include <QList>
#include <QPair>

// Tests that need the real office share one private headless LibreOffice per
// test program; it ends when the program does.
Calc::Office& TestOffice();
// Ends the office; call from cleanupTestCase, before the program's exit.
void ShutdownTestOffice();
// Kills the test office's processes, as a crash would.
void KillTestOffice();
// The test office taken for the user's own office, which outlives the program: a
// result is shown when it is handed over, and a signal closes one that was not.
Calc::Office& TestOfficeAsUsersOwn();
// What ListDesktop found, as QCOMPARE prints it.
char* toString(const DesktopContents& contents);

using SheetData = QPair<QString, CsvRows>; // a sheet's name and its rows of text cells

// Makes a spreadsheet file (the format follows the extension: .ods, .xlsx, .csv)
// with the given sheets of text cells, through the office.
// A password, when given, encrypts the file.
void MakeSpreadsheet(const QString& path, const QList<SheetData>& sheets,
                     const QString& password = {});

// Stores a spreadsheet file in the format of to's extension, through the office.
void ConvertSpreadsheet(const QString& from, const QString& to);

// Every sheet of a file or document: names and cells as text.
struct SheetContents {
    QString name;
    CsvRows rows;
    int numberCells = 0;
};
QList<SheetContents> ReadDocument(Calc::Document& document);
QList<SheetContents> ReadSpreadsheetFile(const QString& path);
QStringList SheetNames(const QList<SheetContents>& sheets);
// A file's first sheet as the office holds it: values, number formats, column widths.
Calc::TypedCells ReadTypedCells(const QString& path);
// The heights of a file's first sheet's first rows as the office shows them once it
// has opened the file, in hundredths of a millimetre.
QList<int> FirstRowHeights(const QString& path, int rows);
