#pragma once

#include <QChar>
#include <QString>
#include <QStringView>
#include <optional>

// A text input: a .csv, .tsv or .txt file whose bytes are text. Its text is the data,
// so the join reads it itself, field by field as its maker wrote it, instead of having
// the office recognise numbers, dates and formulas in it.
struct TextInput {
    // Decoded, without a byte order mark or a leading "sep=" line, up to the end of its
    // last row that holds a cell ("" when none does).
    QString text;
    QChar separator;   // between the fields of a row
    QString sheetName; // what the office would name its one sheet
};

// Whether the file's name makes it a text input (.csv, .tsv, .txt, any letter case).
bool HasTextInputName(const QString& path);

// Reads a text input: its text in its own encoding (a byte order mark's; else UTF-8
// when every byte sequence is valid UTF-8; else Windows-1252) and its separator (see
// FindSeparator). nullopt for a file that is no text input: another name, or bytes of a
// workbook (a file named .csv that is really a spreadsheet package still opens as one).
// Throws UnusableInputError, in plain words, for a file that is gone, cannot be read
// or is empty.
std::optional<TextInput> ReadTextInput(const QString& path);

// The separator of a text input's fields, found from its own lines:
// - a first line "sep=X" (as spreadsheet programs write it) chooses X;
// - a .tsv file is tab separated;
// - otherwise comma, semicolon, tab or "|", whichever separates the most sample lines
//   into the same number of fields (quotes respected); the one giving more fields wins
//   a tie, and a semicolon wins over a comma that only ever stands between digits (a
//   decimal comma); when no line holds any of them, a comma.
// sepLineLength: set to the length of the "sep=" line with its line end, 0 without one.
QChar FindSeparator(QStringView text, const QString& path, qsizetype* sepLineLength = nullptr);
