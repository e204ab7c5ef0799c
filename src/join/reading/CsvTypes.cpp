#include "reading/CsvTypes.h"

#include <QDate>
#include <QLocale>
#include <QRegularExpression>
#include <cmath>
#include <optional>

namespace {
constexpr int MaxSignificantDigits = 15;

// A field's value and the format it shows in; an empty code for the default format.
struct Typed {
    QVariant value;
    QString code;
    bool decimalComma = false; // the code is written with a decimal comma
};

const QRegularExpression& numberPattern(bool decimalComma) {
    static const QRegularExpression point(
        QStringLiteral(R"(^[+-]?(0|[1-9][0-9]*)(?:\.([0-9]+))?(?:[eE][+-]?[0-9]{1,3})?\z)"));
    static const QRegularExpression comma(
        QStringLiteral(R"(^[+-]?(0|[1-9][0-9]*)(?:,([0-9]+))?(?:[eE][+-]?[0-9]{1,3})?\z)"));
    return decimalComma ? comma : point;
}

int significantDigits(const QString& whole, const QString& fraction) {
    QString digits = whole + fraction;
    while (digits.endsWith(QLatin1Char('0')) && !fraction.isEmpty() && digits.size() > whole.size())
        digits.chop(1); // zeros after the last decimal are no precision to lose
    const qsizetype first = digits.indexOf(QRegularExpression(QStringLiteral("[1-9]")));
    return first < 0 ? 1 : static_cast<int>(digits.size() - first);
}

std::optional<Typed> asNumber(const QString& field, bool decimalComma) {
    const QRegularExpressionMatch match = numberPattern(decimalComma).match(field);
    if (!match.hasMatch())
        return std::nullopt;
    const QString fraction = match.captured(2);
    if (significantDigits(match.captured(1), fraction) > MaxSignificantDigits)
        return std::nullopt;
    QString plain = field;
    plain.replace(QLatin1Char(','), QLatin1Char('.'));
    bool ok = false;
    const double value = QLocale::c().toDouble(plain, &ok);
    if (!ok || !std::isfinite(value))
        return std::nullopt;
    const double number = value == 0 ? 0.0 : value; // -0 is 0
    const bool exponent = field.contains(QLatin1Char('e'), Qt::CaseInsensitive);
    if (fraction.isEmpty() || exponent)
        return Typed{number, QString(), false};
    // 1.50 shows as 1.50, not 1.5: the decimals written are the format's.
    return Typed{number, QStringLiteral("0.") + QString(fraction.size(), QLatin1Char('0')),
                 decimalComma};
}

// A time's fraction of a day and its format, from hours, minutes and seconds (which
// may be absent) as written; nullopt when out of range.
std::optional<Typed> timeOf(const QString& hours, const QString& minutes, const QString& seconds) {
    const int h = hours.toInt();
    const int m = minutes.toInt();
    const int s = seconds.toInt();
    if (h > 23 || m > 59 || s > 59)
        return std::nullopt;
    return Typed{(h * 3600 + m * 60 + s) / 86400.0,
                 seconds.isEmpty() ? QStringLiteral("HH:MM") : QStringLiteral("HH:MM:SS"), false};
}

std::optional<Typed> asDateOrTime(const QString& field) {
    static const QRegularExpression time(
        QStringLiteral(R"(^([0-9]{2}):([0-9]{2})(?::([0-9]{2}))?\z)"));
    static const QRegularExpression date(QStringLiteral(
        R"(^([0-9]{4})-([0-9]{2})-([0-9]{2})(?:[ T]([0-9]{2}):([0-9]{2})(?::([0-9]{2}))?)?\z)"));
    QRegularExpressionMatch match = time.match(field);
    if (match.hasMatch())
        return timeOf(match.captured(1), match.captured(2), match.captured(3));
    match = date.match(field);
    if (!match.hasMatch())
        return std::nullopt;
    const QDate day(match.captured(1).toInt(), match.captured(2).toInt(),
                    match.captured(3).toInt());
    // Before 1900-03-01 spreadsheet programs disagree on the day a serial number is
    // (one counts a 29 February 1900 that never was; the calendar changed in 1582):
    // such a date stays the text it was written as, the same day in every reader.
    if (!day.isValid() || day < QDate(1900, 3, 1))
        return std::nullopt;
    Typed typed{static_cast<double>(QDate(1899, 12, 30).daysTo(day)), QStringLiteral("YYYY-MM-DD"),
                false};
    if (match.capturedLength(4) > 0) {
        const std::optional<Typed> at =
            timeOf(match.captured(4), match.captured(5), match.captured(6));
        if (!at)
            return std::nullopt;
        typed.value = typed.value.toDouble() + at->value.toDouble();
        typed.code += QLatin1Char(' ') + at->code;
    }
    return typed;
}

// "1.500" or "1,500": one to three digits and a mark before three more, which a reader
// of the other convention takes for a thousands separator (1,500 against 1.5).
bool readsBothWays(const QString& field) {
    static const QRegularExpression grouped(
        QStringLiteral(R"(^[+-]?[1-9][0-9]{0,2}[.,][0-9]{3}\z)"));
    return grouped.match(field).hasMatch();
}

Typed typeField(const QString& field, const NumberNotation::Found& notation) {
    if (field.isEmpty())
        return Typed{QVariant(), QString(), false};
    if (notation.markIsClear || !readsBothWays(field)) {
        if (std::optional<Typed> number = asNumber(field, notation.decimalComma))
            return *number;
    }
    if (std::optional<Typed> dateOrTime = asDateOrTime(field))
        return *dateOrTime;
    if (field.compare(QLatin1String("TRUE"), Qt::CaseInsensitive) == 0)
        return Typed{1.0, QStringLiteral("BOOLEAN"), false};
    if (field.compare(QLatin1String("FALSE"), Qt::CaseInsensitive) == 0)
        return Typed{0.0, QStringLiteral("BOOLEAN"), false};
    return Typed{field, QString(), false};
}

} // namespace

void NumberNotation::take(const QStringList& row) {
    if (m_separator == QLatin1Char(','))
        return; // a point is a decimal point beyond doubt
    for (const QString& field : row) {
        const bool comma = field.contains(QLatin1Char(','));
        if (!comma && !field.contains(QLatin1Char('.')))
            continue;
        if (comma && m_separator == QLatin1Char(';') && asNumber(field, true)) {
            m_decimalComma = true;
            m_clearComma = m_clearComma || !readsBothWays(field);
        } else if (!comma && asNumber(field, false)) {
            m_clearPoint = m_clearPoint || !readsBothWays(field);
        }
    }
}

NumberNotation::Found NumberNotation::found() const {
    if (m_separator == QLatin1Char(','))
        return Found{false, true};
    return Found{m_decimalComma, m_decimalComma ? m_clearComma : m_clearPoint};
}

Calc::TypedCells TypeTextRows(const CsvRows& rows, QChar separator) {
    NumberNotation notation(separator);
    for (const QStringList& row : rows)
        notation.take(row);
    return TypeTextRows(rows, notation.found());
}

Calc::TypedCells TypeTextRows(const CsvRows& rows, const NumberNotation::Found& notation) {
    Calc::TypedCells cells;
    QList<qsizetype> open; // per column, the format range its last row is in, or -1
    for (qsizetype r = 0; r < rows.size(); ++r) {
        const QStringList& row = rows[r];
        QVariantList values;
        values.reserve(row.size());
        if (open.size() < row.size())
            open.resize(row.size(), -1);
        for (qsizetype c = 0; c < row.size(); ++c) {
            Typed typed = typeField(row[c], notation);
            values.append(std::move(typed.value));
            if (typed.code.isEmpty()) {
                open[c] = -1;
                continue;
            }
            if (typed.decimalComma)
                typed.code.replace(QLatin1Char('.'), QLatin1Char(','));
            const int row32 = static_cast<int>(r);
            const int column = static_cast<int>(c);
            if (open[c] >= 0) {
                Calc::NumberFormatRange& above = cells.formats[open[c]];
                if (above.code == typed.code && above.lastRow == row32 - 1) {
                    above.lastRow = row32;
                    continue;
                }
            }
            Calc::NumberFormatRange range;
            range.firstRow = range.lastRow = row32;
            range.firstColumn = range.lastColumn = column;
            range.code = typed.code;
            range.language = typed.decimalComma ? QStringLiteral("de") : QStringLiteral("en");
            range.country = typed.decimalComma ? QStringLiteral("DE") : QStringLiteral("US");
            open[c] = cells.formats.size();
            cells.formats.append(range);
        }
        for (qsizetype c = row.size(); c < open.size(); ++c)
            open[c] = -1;
        cells.rows.append(std::move(values));
    }
    if (!rows.isEmpty())
        cells.firstRowTexts = rows.first();
    return cells;
}
