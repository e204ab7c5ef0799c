#include "resultfile/ResultFile.h"

#include "resultfile/OdsFile.h"
#include "resultfile/XlsxFile.h"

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
