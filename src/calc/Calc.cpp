/*
 * Small helpers for the office layer: a property pair, a sheet-name check that ignores letter
 * case, and a local path as an encoded absolute file URL.
 */
#include "calc/Calc.h"

#include <QFileInfo>
#include <QUrl>

namespace Calc {

PropertyValue NewPropertyValue(const QString& name, const QVariant& value) {
    return PropertyValue{name, value};
}

bool SheetNameTaken(Document& document, const QString& name) {
    return document.getElementNames().contains(name, Qt::CaseInsensitive);
}

QString FileUrl(const QString& path) {
    return QUrl::fromLocalFile(QFileInfo(path).absoluteFilePath()).toString(QUrl::FullyEncoded);
}

} // namespace Calc
