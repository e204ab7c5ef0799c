#include "writing/SheetLayout.h"

#include <algorithm>

#include "common/CommonRoutines.h"

#include <QDir>
#include <QFileInfo>

QList<int> SheetLayout::columnsOf(const QStringList& firstRow, qsizetype width) {
    QList<int> columns;
    const int lead = leadingColumns();
    if (!m_headerOnce) {
        for (qsizetype column = 0; column < width; ++column)
            columns.append(static_cast<int>(lead + column));
        return columns;
    }
    // Sheet after sheet brings the same header: its columns are where they were (a
    // header's columns, once added, stay where they are until a rewind).
    if (!m_lastColumns.isEmpty() && width == m_lastWidth && firstRow == m_lastFirstRow)
        return m_lastColumns;
    QStringList seen; // this sheet's header texts so far
    for (qsizetype column = 0; column < std::max(width, firstRow.size()); ++column) {
        const QString shown = firstRow.value(column);
        const QString key = shown.trimmed();
        // The n-th column of a text goes under the n-th result column of that text.
        const qsizetype occurrence = seen.count(key);
        seen.append(key);
        qsizetype at = -1;
        for (qsizetype i = 0, found = 0; i < m_keys.size(); ++i) {
            if (m_keys[i] == key && found++ == occurrence) {
                at = i;
                break;
            }
        }
        if (at < 0) {
            at = m_keys.size();
            m_keys.append(key);
            m_shown.append(shown);
        }
        columns.append(static_cast<int>(lead + at));
    }
    m_lastFirstRow = firstRow;
    m_lastWidth = width;
    m_lastColumns = columns;
    return columns;
}

QStringList SheetLayout::header() const {
    QStringList row;
    if (m_sourceColumns)
        row << QStringLiteral("File") << QStringLiteral("Sheet");
    row += m_shown;
    return row;
}

namespace {
// The deepest folder that holds every one of these files.
QString CommonFolder(const QStringList& absolutePaths) {
    QStringList common = QFileInfo(absolutePaths.value(0)).absolutePath().split(QLatin1Char('/'));
    for (const QString& path : absolutePaths) {
        const QStringList parts = QFileInfo(path).absolutePath().split(QLatin1Char('/'));
        qsizetype same = 0;
        while (same < common.size() && same < parts.size() && common[same] == parts[same])
            ++same;
        common.resize(same);
    }
    const QString folder = common.join(QLatin1Char('/'));
    return folder.isEmpty() ? QStringLiteral("/") : folder;
}
} // namespace

void SheetLayout::nameSources(const QStringList& paths) {
    m_sourceNames.clear();
    QHash<QString, int> named;
    for (const QString& path : paths)
        ++named[FileNameOf(path)];
    QStringList absolute;
    for (const QString& path : paths)
        absolute.append(QFileInfo(path).absoluteFilePath());
    const QDir common(CommonFolder(absolute));
    for (qsizetype i = 0; i < paths.size(); ++i) {
        if (named.value(FileNameOf(paths[i])) > 1)
            m_sourceNames.insert(paths[i], common.relativeFilePath(absolute[i]));
    }
}

QString SheetLayout::sourceName(const QString& path) const {
    return m_sourceNames.value(path, FileNameOf(path));
}

void SheetLayout::noteSource(const QString& file, const QString& sheet) {
    m_longestFile = std::max(m_longestFile, file.size());
    m_longestSheet = std::max(m_longestSheet, sheet.size());
}

QList<int> SheetLayout::sourceColumnWidths() const {
    if (!m_sourceColumns)
        return {};
    // The office's default font (10 points) averages under 2 mm a character; a new
    // sheet's columns are 22.58 mm wide.
    constexpr int PerChar = 200;
    constexpr int Margin = 300;
    constexpr int DefaultWidth = 2258;
    const auto width = [](qsizetype chars) {
        const int wanted =
            static_cast<int>(std::min<qsizetype>(chars, MostSourceChars)) * PerChar + Margin;
        return wanted > DefaultWidth ? wanted : 0;
    };
    return {width(m_longestFile), width(m_longestSheet)};
}
