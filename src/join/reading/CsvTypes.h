#pragma once

#include "calc/Calc.h"
#include "calc/CsvRows.h"

#include <QChar>

// The cells of a text input's rows with their types, found by rules of the file's own
// that no machine setting changes (the office's import reads "1,234" by the machine's
// locale, and runs "=1+1"):
// - a number only when the field is a plain number in the file's notation: an optional
//   sign, digits without a leading zero ("007" stays text, "0.5" is a number), a decimal
//   point (a decimal comma in a semicolon-separated file that writes its numbers so),
//   an optional exponent, at most 15 significant digits (a longer one would be rounded);
//   outside a comma-separated file, a number that reads both ways ("1.500": 1.5, or
//   1,500 where a point groups thousands) only when another field shows the file's
//   decimal mark beyond doubt ("2.25", "0.500");
// - ISO dates, times and both (2024-03-01, 13:45:00, 2024-03-01 13:45 or T13:45), from
//   1900-03-01 on (spreadsheet programs disagree on the days before);
// - TRUE and FALSE, in any letter case;
// - everything else is text, as written: a field starting with "=", "+", "-" or "@"
//   that is no number is never a formula.
// Each number keeps the decimals it was written with, and each date and time its
// form, by a number format. Dates count their days from 1899-12-30.
Calc::TypedCells TypeTextRows(const CsvRows& rows, QChar separator);

// How a file writes its numbers, found from all its rows, one at a time. A
// semicolon-separated file writes them with a decimal comma when any of its fields is
// one; then a field with a point ("1.234", a thousands separator there) is no number of
// its. A number that reads both ways ("1.500") is one only when another field shows the
// file's decimal mark beyond doubt; where the separator is a comma, a point is a
// decimal point beyond doubt.
class NumberNotation {
public:
    explicit NumberNotation(QChar separator) : m_separator(separator) {}
    void take(const QStringList& row);
    struct Found {
        bool decimalComma = false;
        bool markIsClear = false; // numbers that read both ways are numbers
    };
    Found found() const;

private:
    QChar m_separator;
    bool m_decimalComma = false;
    bool m_clearComma = false;
    bool m_clearPoint = false;
};

// Some rows of a file, typed by the notation found from all of them: a large file's
// rows a block at a time.
Calc::TypedCells TypeTextRows(const CsvRows& rows, const NumberNotation::Found& notation);
