#pragma once

#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>
#include <QVariant>

// Where the columns of each sheet go when a one-sheet join keeps one header row,
// names each row's file and sheet, or both.
//
// With one header row, the first row of every sheet is its header: a sheet's column
// goes under the result's column of the same header text (spaces around it aside;
// the second column of a text under the second such column), and a text not seen
// before adds a column at the right. The source columns, "File" and "Sheet", come
// before all others.
class SheetLayout {
public:
    SheetLayout(bool headerOnce, bool sourceColumns)
        : m_headerOnce(headerOnce), m_sourceColumns(sourceColumns) {}

    // Whether the sheets are written other than as they are.
    bool rearranges() const { return m_headerOnce || m_sourceColumns; }
    bool headerOnce() const { return m_headerOnce; }
    // The columns before a sheet's own.
    int leadingColumns() const { return m_sourceColumns ? 2 : 0; }

    // The result column of each of a sheet's columns (width of them), given its first
    // row as it shows. Adds the columns of header texts not seen before.
    QList<int> columnsOf(const QStringList& firstRow, qsizetype width);

    // What the File column says of each of these inputs: its file name, or, when
    // another input has the same name, its path from the folder that holds them all.
    void nameSources(const QStringList& paths);
    QString sourceName(const QString& path) const;

    // The result's header row, as the sheets that brought each header showed it.
    QStringList header() const;

    // A sheet whose rows are written under the source columns: the columns are made as
    // wide as the longest file and sheet name written (see sourceColumnWidths).
    void noteSource(const QString& file, const QString& sheet);
    // The widths of the File and Sheet columns, in hundredths of a millimetre, for the
    // longest names noted (at most MostSourceChars characters' worth); 0 for a column
    // that its default width fits. Empty without source columns.
    QList<int> sourceColumnWidths() const;
    static constexpr int MostSourceChars = 60;

    // One row of a sheet, placed in the result's columns. file and sheet fill the
    // source columns when there are any.
    template <typename Row>
    Row arrange(Row row, const QList<int>& columns, const QString& file,
                const QString& sheet) const {
        // Most sheets' columns stay where they are (the same header in every file): the
        // row as it is, without a copy made cell by cell.
        bool asItIs = !m_sourceColumns;
        for (qsizetype column = 0; asItIs && column < row.size(); ++column)
            asItIs = columns.value(column, -1) == column;
        if (asItIs)
            return row; // moved: shared with no one, its cells can be cut in place
        Row placed;
        if (m_sourceColumns) {
            placed.append(typename Row::value_type(file));
            placed.append(typename Row::value_type(sheet));
        }
        for (qsizetype column = 0; column < row.size(); ++column) {
            const qsizetype to = columns.value(column, -1);
            if (to < 0)
                continue; // wider than the sheet was said to be: cannot happen
            if (placed.size() <= to)
                placed.resize(to + 1);
            placed[to] = row[column];
        }
        return placed;
    }

    // The columns and names taken so far: a file's can be taken back to it.
    struct Mark {
        qsizetype columns = 0;
        qsizetype longestFile = 0;
        qsizetype longestSheet = 0;
    };
    Mark mark() const { return Mark{m_keys.size(), m_longestFile, m_longestSheet}; }
    void rewind(const Mark& mark) {
        m_keys.resize(mark.columns);
        m_shown.resize(mark.columns);
        m_longestFile = mark.longestFile;
        m_longestSheet = mark.longestSheet;
        m_lastColumns.clear(); // they may name columns that are gone
    }

private:
    bool m_headerOnce;
    bool m_sourceColumns;
    QStringList m_keys;                    // each result column's header text, trimmed
    QStringList m_shown;                   // and as it showed first
    QHash<QString, QString> m_sourceNames; // of the inputs whose name is not their own
    qsizetype m_longestFile = 0;           // characters of the longest name noted
    qsizetype m_longestSheet = 0;
    // The last header given columnsOf, at its width, and the columns it gave.
    QStringList m_lastFirstRow;
    qsizetype m_lastWidth = 0;
    QList<int> m_lastColumns;
};
