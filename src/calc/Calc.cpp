#include "calc/Calc.h"

#include <QFileInfo>
#include <QUrl>

namespace Calc {

PropertyValue NewPropertyValue(const QString& name, const QVariant& value) {
    return PropertyValue{name, value};
}

bool SheetExists(Document& document, const QString& name) {
    // One call for all the names: every sheet is compared, exactly, letter case included.
    return document.getElementNames().contains(name, Qt::CaseSensitive);
}

bool SheetNameTaken(Document& document, const QString& name) {
    return document.getElementNames().contains(name, Qt::CaseInsensitive);
}

QString FileUrl(const QString& path) {
    return QUrl::fromLocalFile(QFileInfo(path).absoluteFilePath()).toString(QUrl::FullyEncoded);
}

} // namespace Calc
