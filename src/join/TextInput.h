#pragma once

#include <QByteArrayView>
#include <QString>
#include <QStringView>
#include <optional>

// A CSV input as the office will read it, looked at before the office loads it: the
// office's import takes its text as Windows-1252 unless told otherwise, and drops the
// rows past a sheet's last without a word.
struct TextInput {
    // The import options to load it with: "" for the office's default (Windows-1252,
    // comma, double quote, from line 1); otherwise the same in the encoding its text is
    // in (a byte order mark's, or UTF-8 when every byte sequence is valid UTF-8).
    QString importOptions;
    // The last row that holds anything, 1-based, counted as the import counts rows: a
    // line break inside a quoted field stays in its cell.
    qint64 lastFilledRow = 0;
};

// nullopt for an input that is no CSV file by its name, or cannot be read.
std::optional<TextInput> InspectTextInput(const QString& path);

// Counts the rows of CSV text handed over piece by piece (comma separated, double
// quotes; a line ends at LF, CR or CR LF outside quotes).
class CsvRowCounter {
public:
    void add(QByteArrayView bytes);
    void add(QStringView text);
    qint64 lastFilledRow() const { return m_filled ? m_row + 1 : m_lastFilled; }

private:
    template <typename Char> void addOne(Char c);
    void endRow();

    enum class State { FieldStart, Unquoted, Quoted, QuoteInQuoted };
    State m_state = State::FieldStart;
    bool m_filled = false;  // the current row holds something
    bool m_afterCr = false; // an LF right after a CR ends no second row
    qint64 m_row = 0;       // rows ended so far
    qint64 m_lastFilled = 0;
};
