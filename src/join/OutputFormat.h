#pragma once

#include "join/JoinTypes.h"

#include <QString>
#include <optional>

// A file format the result can be stored in, chosen by the output file's extension,
// with what one sheet of it can hold (0: no limit of the format's own).
struct OutputFormat {
    QString suffix{};
    QString filter{};
    QString options{};
    int maxRows = 0;
    int maxColumns = 0;
    qsizetype maxCellLength = 0;
    // The longest sheet name the format keeps (31 for Excel's); 0: any.
    int sheetNameLimit = 0;
    // A plain join can write the file itself (.csv, .ods, .xlsx; see ResultFile),
    // without the office storing a document.
    bool writtenByJoin = false;
};

// .ods, .xlsx, .xls or .csv, in any letter case; nothing for another extension.
std::optional<OutputFormat> OutputFormatFor(const QString& file);

// Whether a join needs the office at all: a result the join writes itself, from inputs
// that are all text files (see IsTextInput), needs none, so none is started and no
// profile made. A workbook under a text name, the office's document and the office's
// stores need it.
bool JoinNeedsOffice(const QStringList& inputs, bool resultWrittenByJoin);

// What storing the result in this format would cut, in one plain sentence that says
// how much would be lost and that .ods holds it; "" when the format holds it all.
QString FormatShortfall(const OutputFormat& format, const JoinExtent& extent);
