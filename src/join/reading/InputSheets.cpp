/*
 * Sheet choices are read from and written back to text: one of the words last, first or every, or
 * a comma-separated list of names in which a name may be quoted, with inner quotes doubled.
 * SheetNamesText quotes only the names that an unquoted list would misread, so ParseSheetNames can
 * read its output. A choice maps onto a file's sheet names through chosen(), after resolved() has
 * replaced the mode's default; the reason texts explain to the user which sheets were left out or
 * missing.
 */
#include "reading/InputSheets.h"

#include <algorithm>

namespace {
// The words that name a choice, not a sheet: a sheet so named is asked for in quotes.
bool IsChoiceWord(const QString& text) {
    const QString word = text.trimmed().toLower();
    return word == QLatin1String("last") || word == QLatin1String("first") ||
           word == QLatin1String("every");
}

QString quotedList(const QStringList& names) {
    return SheetNamesText(names, QStringLiteral(", "));
}
} // namespace

std::optional<QStringList> ParseSheetNames(const QString& text) {
    QStringList names;
    QString name;
    bool quoted = false; // inside a name's quotes
    bool wasQuoted = false;
    // The loop runs one step past the end and reads a comma there, so the last name is appended by
    // the same branch as the others: `Data, "A,B"` gives Data and A,B.
    for (qsizetype at = 0; at <= text.size(); ++at) {
        const QChar c = at < text.size() ? text[at] : QChar(u',');
        if (quoted) {
            if (c != u'"' || at == text.size())
                name += c;
            else if (at + 1 < text.size() && text[at + 1] == u'"')
                name += text[++at]; // a quote doubled
            else
                quoted = false;
            continue;
        }
        if (c == u',') {
            // Spaces around a quoted name are not its own; inside its quotes they are.
            names.append(wasQuoted ? name : name.trimmed());
            name.clear();
            wasQuoted = false;
        } else if (c == u'"' && name.trimmed().isEmpty() && !wasQuoted) {
            quoted = wasQuoted = true;
            name.clear();
        } else if (!wasQuoted || !c.isSpace()) {
            name += c;
        }
    }
    if (quoted)
        return std::nullopt; // the quote is never closed
    return names;
}

QString SheetNamesText(const QStringList& names, const QString& separator) {
    QStringList written;
    for (const QString& name : names) {
        // A lone choice word would be parsed as the choice itself; within a list of several names,
        // parse never compares it to the words, so it is left unquoted there.
        const bool misread = name.contains(u',') || name.contains(u'"') || name != name.trimmed() ||
                             (names.size() == 1 && IsChoiceWord(name));
        written.append(misread ? u'"' + QString(name).replace(u'"', QStringLiteral("\"\"")) + u'"'
                               : name);
    }
    return written.join(separator);
}

std::optional<InputSheets> InputSheets::parse(const QString& text) {
    const QString word = text.trimmed().toLower();
    if (word == QLatin1String("last"))
        return InputSheets{Kind::Last, {}};
    if (word == QLatin1String("first"))
        return InputSheets{Kind::First, {}};
    if (word == QLatin1String("every"))
        return InputSheets{Kind::Every, {}};
    const std::optional<QStringList> names = ParseSheetNames(text);
    // An unclosed quote, or an empty name, rejects the whole text.
    if (!names || std::any_of(names->cbegin(), names->cend(),
                              [](const QString& name) { return name.isEmpty(); }))
        return std::nullopt; // "Data,,Notes" or "": a name left out by a slip
    return InputSheets{Kind::Named, *names};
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
        return SheetNamesText(names, QStringLiteral(","));
    case Kind::ModeDefault:
        break;
    }
    return {};
}

InputSheets InputSheets::resolved(bool workbook) const {
    if (kind != Kind::ModeDefault)
        return *this;
    // The mode's default: a workbook takes each file's last sheet, any other join takes every
    // sheet.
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
        // The file's sheets are walked, not the asked names, so places follow the file's order and
        // each appears once, even when a name is asked twice; both sides are trimmed and compared
        // ignoring case.
        for (int place = 0; place < count; ++place) {
            const QString name = sheetNames[place].trimmed();
            if (std::any_of(names.cbegin(), names.cend(), [&](const QString& asked) {
                    return asked.trimmed().compare(name, Qt::CaseInsensitive) == 0;
                }))
                places.append(place);
        }
        break;
    case Kind::Every:
    // An unresolved default takes every sheet, as Every does.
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

// The asked names are joined with " or ": `no sheet named Data or "A,B" (its sheets: Sheet1,
// Sheet2)`.
QString InputSheets::missingReason(const QStringList& sheetNames) const {
    return QStringLiteral("no sheet named %1 (its sheets: %2)")
        .arg(SheetNamesText(names, QStringLiteral(" or ")), quotedList(sheetNames));
}
