/*
 * Keeps a running count of the characters a result file left out, reports that count as one
 * sentence once the file is written, and picks the writer class by format. noteLeftOut adds every
 * tally to the count but keeps the first character, sheet and row only from the first tally that
 * had any.
 */
#include "resultfile/ResultFile.h"

#include "common/ErrorReport.h"
#include "common/Errors.h"
#include "resultfile/OdsFile.h"
#include "resultfile/XlsxFile.h"

void ResultFile::noteLeftOut(const LeftOutTally& tally, const QString& sheet, qint64 row) {
    if (tally.count == 0)
        return;
    // Only the first nonempty tally sets the place, so later rows never replace the reported first
    // character.
    if (m_leftOut.count == 0) {
        m_leftOut.first = tally.first;
        m_leftOut.sheet = sheet;
        m_leftOut.row = row;
    }
    m_leftOut.count += tally.count;
}

void ReportLeftOutCharacters(StepRunner& steps, ReportStep step, ResultFileFormat format,
                             const ResultFile& file) {
    const LeftOutCharacters& leftOut = file.leftOut();
    if (leftOut.count == 0)
        return;
    const QString kind =
        format == ResultFileFormat::Ods ? QStringLiteral(".ods") : QStringLiteral(".xlsx");
    // Padded to four upper-case hex digits: a first of 0xfffe gives "U+FFFE", and 0x1 gives
    // "U+0001".
    const QString character =
        QStringLiteral("U+%1").arg(uint(leftOut.first), 4, 16, QLatin1Char('0')).toUpper();
    // Row 0 marks a character left out of the sheet's name.
    const QString where =
        leftOut.row == 0
            ? QStringLiteral("the name of the sheet \"%1\"").arg(leftOut.sheet)
            : QStringLiteral("row %1 of the sheet \"%2\"").arg(leftOut.row).arg(leftOut.sheet);
    const QString sentence =
        leftOut.count == 1
            ? QStringLiteral("1 character that an %1 file cannot hold (%2) was left out, in %3.")
                  .arg(kind, character, where)
            : QStringLiteral("%1 characters that an %2 file cannot hold were left out, the "
                             "first (%3) in %4.")
                  .arg(leftOut.count)
                  .arg(kind, character, where);
    // Not about the file read last: about the file written.
    steps.setSubject(QString());
    // The sentence goes out as the error thrown inside the step.
    steps.step(step, [&] { throw OrrindaleError(sentence); });
}

std::unique_ptr<ResultFile> MakeResultFile(ResultFileFormat format, const QString& path,
                                           const QString& workFolder) {
    // Any format other than Ods gets an XlsxFile.
    if (format == ResultFileFormat::Ods)
        return std::make_unique<OdsFile>(path, workFolder);
    return std::make_unique<XlsxFile>(path, workFolder);
}
