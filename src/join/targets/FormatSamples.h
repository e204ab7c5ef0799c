#pragma once

#include "calc/Calc.h"

#include <QList>
#include <QString>

class ResultFile;

// Number formats as a result file's format writes them, taken from the office: a hidden
// document of one cell in each format, stored by the office in the file's format (see
// ResultFile::addFormatsOf), is what the file takes them from. The office's codes are
// never translated by the join, so a cell shows in the file as the office's own store
// shows it.
class FormatSamples {
public:
    // samplePath: where the sample is stored, in the private folder, and removed again.
    FormatSamples(Calc::Office& office, ResultFile& file, QString samplePath)
        : m_office(office), m_file(file), m_samplePath(std::move(samplePath)) {}

    // The file's numbers of the formats, in order: one office document for all of them.
    // Throws OrrindaleError when the office or the file cannot make them.
    QList<int> numbersOf(const QList<Calc::NumberFormatRange>& formats);
    // The width of a column of the office's new sheet, in hundredths of a millimetre:
    // what a column of no width of its own is given, as in the office's document.
    int defaultWidth();

private:
    std::shared_ptr<Calc::Document> newDocument();

    Calc::Office& m_office;
    ResultFile& m_file;
    const QString m_samplePath;
    int m_defaultWidth = 0;
};
