#pragma once

#include "resultfile/ResultFile.h"

#include <QFile>
#include <QXmlStreamWriter>

// An OpenDocument spreadsheet written by the join: the sheets' XML goes to a file in
// the work folder as the rows come, and is packed with libzip on commit. Each text is
// written the way ODF keeps it whole: a paragraph per line, repeated, leading and
// trailing spaces and tabs as their own elements; characters XML cannot carry are left
// out of texts and sheet names, and counted.
class OdsFile : public ResultFile {
public:
    OdsFile(const QString& path, const QString& workFolder);
    ~OdsFile() override;
    OdsFile(const OdsFile&) = delete;
    OdsFile& operator=(const OdsFile&) = delete;

    void addSheet(const QString& name) override;
    void addRow(const QStringList& cells) override;
    void addEmptyRows(qint64 count) override;
    void commit() override;

private:
    void endSheet();
    void drain(qsizetype above);
    void check();

    QString m_path;
    QFile m_content;
    // The XML writer writes many small pieces: they gather in a string, which costs
    // least a piece, and go to the file a block at a time.
    QString m_pending;
    QXmlStreamWriter m_xml{&m_pending};
    bool m_inSheet = false;
    QString m_sheetName; // as written
    qint64 m_row = 0;    // the rows of the sheet so far
    bool m_failed = false;
};
