/*
 * Helpers for the spreadsheet side: building a named property value, testing whether a document
 * has a sheet of a given name, and turning a path into an encoded file URL.
 */
#include "Calc.h"

#include <QFileInfo>
#include <QUrl>

namespace Calc {

PropertyValue NewPropertyValue(const QString& name, const QVariant& value)
{
    return PropertyValue{name, value};
}

bool SheetExists(Document& document, const QString& name)
{
    // Every sheet is checked without stopping at a match; a document with no sheets gives false.
    bool found = false;
    const int last = document.getCount() - 1;
    for (int index = 0; index <= last; ++index) {
        if (document.getByIndex(index)->name() == name)
            found = true;
    }
    return found;
}

QString FileUrl(const QString& path)
{
    // A relative path is first made absolute against the current directory.
    return QUrl::fromLocalFile(QFileInfo(path).absoluteFilePath()).toString(QUrl::FullyEncoded);
}

} // namespace Calc
