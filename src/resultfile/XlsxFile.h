#pragma once

#include "resultfile/ResultFile.h"

#include <QByteArray>

struct lxw_workbook;
struct lxw_worksheet;
struct lxw_format;

// An .xlsx result written with libxlsxwriter in its constant-memory mode: each row goes
// to a file of the sheet's in the work folder as the next starts; the package is made on
// commit. Cells holding a line break wrap, so that every line shows. Characters XML
// cannot carry are left out of texts and sheet names, and counted; a text that reads
// like the format's escape of a character is written so that it reads as it stands.
class XlsxFile : public ResultFile {
public:
    XlsxFile(const QString& path, const QString& workFolder);
    ~XlsxFile() override;
    XlsxFile(const XlsxFile&) = delete;
    XlsxFile& operator=(const XlsxFile&) = delete;

    void addSheet(const QString& name) override;
    void addRow(const QStringList& cells) override;
    void addEmptyRows(qint64 count) override;
    void commit() override;

    // How many sheets one file can hold while this process may open files: each sheet
    // keeps a file of its own open until the commit.
    static int sheetsWithinOpenFiles();

private:
    void writeCell(quint16 column, const QString& text);

    QByteArray m_path;
    QByteArray m_workFolder;
    lxw_workbook* m_workbook = nullptr;
    lxw_worksheet* m_sheet = nullptr;
    lxw_format* m_wrap = nullptr;
    QString m_sheetName; // as written
    quint32 m_row = 0;
    bool m_failed = false;
};
