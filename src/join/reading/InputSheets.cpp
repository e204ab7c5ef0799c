#include "reading/InputSheets.h"

#include <algorithm>

namespace {
QString quotedList(const QStringList& names) {
    return names.join(QStringLiteral(", "));
}
} // namespace

std::optional<InputSheets> InputSheets::parse(const QString& text) {
    const QString word = text.trimmed().toLower();
    if (word == QLatin1String("last"))
        return InputSheets{Kind::Last, {}};
    if (word == QLatin1String("first"))
        return InputSheets{Kind::First, {}};
    if (word == QLatin1String("every"))
        return InputSheets{Kind::Every, {}};
    InputSheets named{Kind::Named, {}};
    for (const QString& name : text.split(QLatin1Char(','))) {
        const QString trimmed = name.trimmed();
        if (trimmed.isEmpty())
            return std::nullopt; // "Data,,Notes" or "": a name left out by a slip
        named.names.append(trimmed);
    }
    return named;
}

QString InputSheets::toText() const {
    switch (kind) {
    case Kind::Last:
        return QStringLiteral("last");
    case Kind::First:
        return QStringLiteral("first");
    case Kind::Every:
        return QStringLiteral("every");
    case Kind::Named:
        return names.join(QLatin1Char(','));
    case Kind::ModeDefault:
        break;
    }
    return {};
}

InputSheets InputSheets::resolved(bool workbook) const {
    if (kind != Kind::ModeDefault)
        return *this;
    return InputSheets{workbook ? Kind::Last : Kind::Every, {}};
}

QList<int> InputSheets::chosen(const QStringList& sheetNames) const {
    const int count = static_cast<int>(sheetNames.size());
    QList<int> places;
    switch (kind) {
    case Kind::Last:
        if (count > 0)
            places.append(count - 1);
        break;
    case Kind::First:
        if (count > 0)
            places.append(0);
        break;
    case Kind::Named:
        for (int place = 0; place < count; ++place) {
            const QString name = sheetNames[place].trimmed();
            if (std::any_of(names.cbegin(), names.cend(), [&](const QString& asked) {
                    return asked.trimmed().compare(name, Qt::CaseInsensitive) == 0;
                }))
                places.append(place);
        }
        break;
    case Kind::Every:
    case Kind::ModeDefault:
        for (int place = 0; place < count; ++place)
            places.append(place);
        break;
    }
    return places;
}

QString InputSheets::leftOutReason(bool workbookDefault) const {
    switch (kind) {
    case Kind::Last:
        return workbookDefault ? QStringLiteral("a workbook join takes each file's last sheet")
                               : QStringLiteral("only each file's last sheet was asked for");
    case Kind::First:
        return QStringLiteral("only each file's first sheet was asked for");
    case Kind::Named:
        return QStringLiteral("only sheets named %1 were asked for").arg(quotedList(names));
    case Kind::Every:
    case Kind::ModeDefault:
        break;
    }
    return {};
}

QString InputSheets::missingReason(const QStringList& sheetNames) const {
    return QStringLiteral("no sheet named %1 (its sheets: %2)")
        .arg(names.join(QStringLiteral(" or ")), quotedList(sheetNames));
}
