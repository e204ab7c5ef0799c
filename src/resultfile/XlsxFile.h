#pragma once

#include "resultfile/ResultFile.h"

#include <QByteArray>
#include <QHash>
#include <vector>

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
    QString sampleFilter() const override;
    QString sampleSuffix() const override;
    QList<int> addFormatsOf(const QString& sample, int count) override;
    void addTypedRow(const QVariantList& cells, const QList<int>& formats) override;
    void setColumnWidths(const QList<int>& widths) override;

    // How many sheets one file can hold while this process may open files: each sheet
    // keeps a file of its own open until the commit.
    static int sheetsWithinOpenFiles();

private:
    // A number format as the office's .xlsx sample gave it, for texts without and with
    // a line break; a boolean is written as one.
    struct CellFormat {
        lxw_format* plain = nullptr;
        lxw_format* wrapped = nullptr;
        bool boolean = false;
    };

    void needSheet() const;
    // A row's texts without what XML cannot carry, and its height for their lines.
    void beginRow(QStringList& texts);
    void writeText(quint16 column, QString& text, const CellFormat* format);
    void writeCell(quint16 column, const QString& text, lxw_format* plain, lxw_format* wrapped);
    int formatFor(int builtIn, const QString& code, bool boolean);

    QByteArray m_path;
    QByteArray m_workFolder;
    lxw_workbook* m_workbook = nullptr;
    lxw_worksheet* m_sheet = nullptr;
    lxw_format* m_wrap = nullptr;
    std::vector<CellFormat> m_formats;   // format n is m_formats[n - 1]
    QHash<QString, int> m_formatNumbers; // by what the sample gave
    QString m_sheetName;                 // as written
    quint32 m_row = 0;
    bool m_failed = false;
};
