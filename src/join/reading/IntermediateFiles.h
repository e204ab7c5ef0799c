#pragma once

#include <QString>

// The files a join keeps in its private folder while it runs, and the one place
// their paths are made. The names are short and fixed, whatever the inputs are
// called, so a long input name never makes a path too long.
class IntermediateFiles {
public:
    explicit IntermediateFiles(QString folder) : m_folder(std::move(folder)) {}

    const QString& folder() const { return m_folder; }
    // Where the office writes the CSV export of one sheet; read and removed at once.
    QString exportPath() const { return m_folder + QStringLiteral("/export.csv"); }
    // Where the rows of a CSV result wait until the last file's are written.
    QString csvRowsPath() const { return m_folder + QStringLiteral("/rows.csv"); }

private:
    QString m_folder;
};
