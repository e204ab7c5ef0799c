#pragma once

#include "calc/CsvRows.h"
#include "reading/TextFiles.h"
#include <QChar>
#include <QString>
#include <QStringList>
#include <QStringView>

#include <memory>
#include <optional>

class StepRunner;
struct ReportStep;

// A text input: a .csv, .tsv or .txt file whose bytes are text. Its text is the data,
// so the join reads it itself, field by field as its maker wrote it, instead of having
// the office recognise numbers, dates and formulas in it. Its rows are read from the
// file when they are written (see TextInputRows), so a file of any size costs a slice
// of memory.
struct TextInput {
    QString path;
    QChar separator;             // between the fields of a row
    QString sheetName;           // what the office would name its one sheet
    qsizetype sepLineLength = 0; // characters of a leading "sep=" line, which is no row
    qint64 bytes = 0;            // the file's size when it was first read

    // The file as ReadTextInput opened it, with the text of its first slice: the first
    // TextInputRows takes them, so a file is opened and read once (and a small one in
    // one read). Any reading after it opens the file again.
    struct Opened {
        std::unique_ptr<TextFileReader> reader;
        QString firstText;
    };
    std::shared_ptr<Opened> opened = nullptr;
};

// Whether the file's name makes it a text input (.csv, .tsv, .txt, any letter case).
bool HasTextInputName(const QString& path);

// The office's filter for a file with a text input's name whose bytes are a workbook's
// (an .xlsx, .ods, .xls or flat XML workbook renamed .csv): the office would go by the
// name and read the package as text, or refuse it. "" for any other file.
QString WorkbookFilterOfTextName(const QString& path);

// Reads a text input, as it holds when it is opened: its text in its own encoding (see
// TextFileReader: a byte order mark's, UTF-16 recognised without one, else UTF-8 with
// any byte that is not read as Windows-1252) and its separator (see FindSeparator).
// nullopt for a file that is no text input: another name, or bytes of a workbook (a
// file named .csv that is really a spreadsheet package still opens as one). Throws
// UnusableInputError, in plain words, for a file that is gone, cannot be read, is
// empty, or is no text (an image, a compressed file, other binary data).
std::optional<TextInput> ReadTextInput(const QString& path);

// The rows of a text input, read from its file a slice at a time as far as the file
// held when this began (see TextFileReader): each as its maker wrote it (see
// CsvRowCursor), up to the last row that holds a cell.
class TextInputRows {
public:
    Q_DISABLE_COPY(TextInputRows)
    explicit TextInputRows(const TextInput& input);
    ~TextInputRows();

    // Whether a row follows: false after the last row that holds a cell.
    bool rowFollows();
    QStringList next();
    // Every row that follows, at once.
    CsvRows readAll();
    // The share of the file read so far, 0..1.
    double share() const;
    // Once the rows are read: what was read otherwise than written, a sentence each
    // naming the file (bytes that are no UTF-8 in a UTF-8 file, a quote never closed).
    QStringList notes() const;

private:
    std::optional<QStringList> readRow();
    void dropRead();

    QString m_path;
    QChar m_separator;
    std::unique_ptr<TextFileReader> m_reader;
    QString m_text; // read and not yet cut into rows, from m_pos on
    qsizetype m_pos = 0;
    qint64 m_slice;       // the bytes to read next: more while a row does not end
    qint64 m_linesBefore; // lines of the file before the text held
    qint64 m_unclosedQuoteLine = 0;
    qsizetype m_rowCells = 0; // of the last row read
    qint64 m_emptyAhead = 0;  // rows without a cell before the next that has one
    std::optional<QStringList> m_filledAhead;
};

// Says each note as a failed step at line; the input is joined all the same.
void ReportTextNotes(StepRunner& steps, ReportStep step, const QStringList& notes);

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
