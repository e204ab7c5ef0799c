#pragma once

#include <QChar>
#include <QString>
#include <QStringList>
#include <QStringView>
#include <optional>

class StepRunner;

// A text input: a .csv, .tsv or .txt file whose bytes are text. Its text is the data,
// so the join reads it itself, field by field as its maker wrote it, instead of having
// the office recognise numbers, dates and formulas in it.
struct TextInput {
    // Decoded, without a byte order mark or a leading "sep=" line, up to the end of its
    // last row that holds a cell ("" when none does).
    QString text;
    QChar separator;   // between the fields of a row
    QString sheetName; // what the office would name its one sheet
    // What was read otherwise than written, a sentence each naming the file: bytes that
    // are no UTF-8 in a UTF-8 file, a quote never closed.
    QStringList notes;
};

// Whether the file's name makes it a text input (.csv, .tsv, .txt, any letter case).
bool HasTextInputName(const QString& path);

// Reads a text input, as it holds when it is opened: its text in its own encoding (see
// ReadTextFile: a byte order mark's, UTF-16 recognised without one, else UTF-8 with
// any byte that is not read as Windows-1252) and its separator (see FindSeparator).
// nullopt for a file that is no text input: another name, or bytes of a workbook (a
// file named .csv that is really a spreadsheet package still opens as one). Throws
// UnusableInputError, in plain words, for a file that is gone, cannot be read, is
// empty, or is no text (an image, a compressed file, other binary data).
std::optional<TextInput> ReadTextInput(const QString& path);

// Says each of the input's notes as a failed step at line; the input is joined all
// the same.
void ReportTextNotes(StepRunner& steps, int line, const TextInput& input);

// The separator of a text input's fields, found from its own lines:
// - a first line "sep=X" (as spreadsheet programs write it) chooses X;
// - a .tsv file is tab separated;
// - otherwise comma, semicolon, tab or "|", whichever separates the most sample lines
//   into the same number of fields (quotes respected). Between two that split as many
//   lines, the one less often followed by a space wins (text puts a space after its
//   commas, a file rarely after its separator), then a tab, then the one giving more
//   fields. A semicolon wins over commas that only ever stand between digits (decimal
//   commas) when it splits as many lines alike as they do. When no line holds any of
//   them, a comma.
// sepLineLength: set to the length of the "sep=" line with its line end, 0 without one.
QChar FindSeparator(QStringView text, const QString& path, qsizetype* sepLineLength = nullptr);
