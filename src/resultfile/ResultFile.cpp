#include "resultfile/ResultFile.h"

#include "resultfile/OdsFile.h"
#include "resultfile/XlsxFile.h"

void ResultFile::noteLeftOut(const LeftOutTally& tally, const QString& sheet, qint64 row) {
    if (tally.count == 0)
        return;
    if (m_leftOut.count == 0) {
        m_leftOut.first = tally.first;
        m_leftOut.sheet = sheet;
        m_leftOut.row = row;
    }
    m_leftOut.count += tally.count;
}

std::optional<ResultFileFormat> ResultFileFormatFor(const QString& path) {
    if (path.endsWith(QStringLiteral(".ods"), Qt::CaseInsensitive))
        return ResultFileFormat::Ods;
    if (path.endsWith(QStringLiteral(".xlsx"), Qt::CaseInsensitive))
        return ResultFileFormat::Xlsx;
    return std::nullopt;
}

std::unique_ptr<ResultFile> MakeResultFile(ResultFileFormat format, const QString& path,
                                           const QString& workFolder) {
    if (format == ResultFileFormat::Ods)
        return std::make_unique<OdsFile>(path, workFolder);
    return std::make_unique<XlsxFile>(path, workFolder);
}
