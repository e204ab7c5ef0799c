/*
 * Has the office write number formats so that they can be numbered as the result file numbers
 * them. A hidden new spreadsheet gets a cell of 1.0 in each format, the office stores it at the
 * sample path with the file's sample filter, and ResultFile reads the formats back from that file.
 * The sample is removed once it has been read, and also when storing or reading throws. A new
 * sheet's column width is measured in such a document and kept.
 */
#include "targets/FormatSamples.h"

#include "common/Errors.h"
#include "common/Logging.h"
#include "resultfile/ResultFile.h"

#include <QFile>

using namespace Calc;

namespace {
// Closes a document whatever happened to it; a failure to close is no failure of the
// work done with it.
void CloseQuietly(Document& document) {
    // Only OrrindaleError is caught and logged; any other exception leaves the function.
    try {
        document.close();
    } catch (const OrrindaleError& e) {
        qCInfo(lcJoin) << "a sample of number formats could not be closed:" << e.description();
    }
}
} // namespace

std::shared_ptr<Document> FormatSamples::newDocument() {
    const PropertyList hidden{NewPropertyValue(QStringLiteral("Hidden"), true)};
    std::shared_ptr<Document> document =
        m_office.serviceManager()->createDesktop()->loadComponentFromURL(
            QStringLiteral("private:factory/scalc"), QStringLiteral("_blank"), 0, hidden);
    if (!document)
        throw OrrindaleError(QStringLiteral("The office made no document for the number formats."));
    return document;
}

QList<int> FormatSamples::numbersOf(const QList<NumberFormatRange>& formats) {
    if (formats.isEmpty())
        return {};
    TypedCells cells;
    // Row n holds formats[n] on its one cell in column 0, so the sample's formats stand in the
    // order addFormatsOf is asked to read them.
    for (qsizetype row = 0; row < formats.size(); ++row) {
        cells.rows.append(QVariantList{1.0});
        NumberFormatRange format = formats[row];
        format.firstRow = format.lastRow = static_cast<int>(row);
        format.firstColumn = format.lastColumn = 0;
        cells.formats.append(format);
    }
    const std::shared_ptr<Document> document = newDocument();
    try {
        const std::shared_ptr<Sheet> sheet = document->getByIndex(0);
        sheet->setTypedCells(0, 0, cells);
        // The width is measured here while a document is open, which spares defaultWidth a
        // document of its own.
        if (m_defaultWidth == 0)
            m_defaultWidth = sheet->typedCells(0, 1).columnWidths.value(0);
        document->storeToURL(FileUrl(m_samplePath), {NewPropertyValue(QStringLiteral("FilterName"),
                                                                      m_file.sampleFilter())});
    } catch (const OrrindaleError&) {
        CloseQuietly(*document);
        QFile::remove(m_samplePath);
        throw;
    }
    CloseQuietly(*document);
    qCDebug(lcJoin) << "number formats taken from the office's sample:" << formats.size();
    try {
        const QList<int> numbers =
            m_file.addFormatsOf(m_samplePath, static_cast<int>(formats.size()));
        QFile::remove(m_samplePath);
        return numbers;
    } catch (const OrrindaleError&) {
        QFile::remove(m_samplePath);
        throw;
    }
}

int FormatSamples::defaultWidth() {
    // 0 stands for not yet measured, so a width the office gives as 0 is measured again on every
    // call.
    if (m_defaultWidth == 0) {
        const std::shared_ptr<Document> document = newDocument();
        try {
            TypedCells one;
            one.rows.append(QVariantList{1.0});
            const std::shared_ptr<Sheet> sheet = document->getByIndex(0);
            sheet->setTypedCells(0, 0, one);
            m_defaultWidth = sheet->typedCells(0, 1).columnWidths.value(0);
        } catch (const OrrindaleError&) {
            CloseQuietly(*document);
            throw;
        }
        CloseQuietly(*document);
    }
    return m_defaultWidth;
}
