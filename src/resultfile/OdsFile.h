#pragma once

#include "resultfile/DeflatingFile.h"
#include "resultfile/ResultFile.h"

#include <QFile>
#include <QHash>
#include <QList>
#include <QMap>
#include <QXmlStreamWriter>
#include <vector>

// An OpenDocument spreadsheet written by the join: the sheets' rows are deflated into a
// file in the work folder as they come, and packed with libzip on commit, after what
// must stand above them and is known only then (the cells' styles and number formats,
// the columns' widths). Each text is written the way ODF keeps it whole: a paragraph per line,
// repeated, leading and trailing spaces and tabs as their own elements; characters XML cannot carry
// are left out of texts and sheet names, and counted.
class OdsFile : public ResultFile {
public:
    OdsFile(const QString& path, const QString& workFolder);
    ~OdsFile() override;
    OdsFile(const OdsFile&) = delete;
    OdsFile& operator=(const OdsFile&) = delete;

    void addSheet(const QString& name) override;
    void addRow(const QStringList& cells) override;
    void addEmptyRows(qint64 count) override;
    bool leaveFirstRow() override;
    void addFirstRow(const QStringList& cells) override;
    void commit() override;
    QString sampleFilter() const override;
    QString sampleSuffix() const override;
    QList<int> addFormatsOf(const QString& sample, int count) override;
    void addTypedRow(const QVariantList& cells, const QList<int>& formats) override;
    void setColumnWidths(const QList<int>& widths) override;

    // Which piece of the work file holds a sheet's rows, and its columns' widths.
    struct Sheet {
        QString name;   // as written
        int piece = -1; // of the file of rows
        QList<int> widths;
        QByteArray firstRow; // its XML, when it was left to be given last
    };
    // A number format: the cell style that gives it, and how a number in it is written
    // (the value type the office writes it with: float, percentage, currency, date, time
    // or boolean).
    struct CellFormat {
        QString style;
        QString valueType;
        QString currency;
        QString dataStyle;
    };

private:
    [[noreturn]] static void failWith(const QString& what, const QString& reason);
    void endSheet();
    bool addPlainRow(const QStringList& cells);
    void endRow(bool cellless, const LeftOutTally& leftOut);
    void drain(qsizetype above);
    bool m_holdingRow = false; // the XML gathered is the first row's, kept out of the file
    void check();
    // What stands above the rows: the styles, the sheets' starts; and below them.
    QString head() const;
    QString sheetStart(const Sheet& sheet) const;

    QString m_path;
    DeflatingFile m_content; // the rows, deflated as they come
    // The XML writer writes many small pieces: they gather in a string, which costs
    // least a piece, and go to be deflated a block at a time.
    QString m_pending;
    QXmlStreamWriter m_xml{&m_pending};
    // The XML of rows of plain texts, made here, and the writer's taken before them.
    QByteArray m_gathered;
    void takeWriterXml();
    QList<Sheet> m_sheets;
    qint64 m_row = 0; // the rows of the sheet so far
    bool m_failed = false;
    std::vector<CellFormat> m_formats;   // format n is m_formats[n - 1]
    QMap<QString, QString> m_dataStyles; // their number styles' XML, by name
    QMap<QString, QString> m_namespaces; // the prefixes the XML uses, and theirs
    int m_samples = 0;
};
