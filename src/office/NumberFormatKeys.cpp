/*
 * Turns number formats described by code and locale into a document's own format keys and back,
 * caching keys by format id and date flags by key, so each format costs the office one query.
 * keyOf looks an existing key up and adds the format when the document has none. dateOrigin reads
 * the document's null date once and keeps its distance from 1899-12-30, and MoveDates uses such a
 * distance to shift date numbers.
 */
#include "office/NumberFormatKeys.h"

#include "office/UnoText.h"

#include <QDate>
#include <QStringList>

#include <com/sun/star/lang/Locale.hpp>
#include <com/sun/star/util/Date.hpp>
#include <com/sun/star/util/NumberFormat.hpp>

using namespace css;
using css::uno::Reference;
using css::uno::UNO_QUERY_THROW;

NumberFormatKeys::NumberFormatKeys(const Reference<util::XNumberFormatsSupplier>& supplier)
    : m_formats(supplier->getNumberFormats()), m_factory(supplier, UNO_QUERY_THROW),
      m_settings(supplier, UNO_QUERY_THROW) {}

bool NumberFormatKeys::fittingHeights(bool on) {
    // If the old value cannot be read as a bool, wasOn stays true, so the later restore switches
    // fitting back on.
    const rtl::OUString fitting("IsAdjustHeightEnabled");
    bool wasOn = true;
    m_settings->getPropertyValue(fitting) >>= wasOn;
    m_settings->setPropertyValue(fitting, uno::Any(on));
    return wasOn;
}

sal_Int32 NumberFormatKeys::keyOf(const Calc::NumberFormatRange& range) {
    const QString id = range.formatId();
    auto found = m_keys.constFind(id);
    if (found != m_keys.constEnd())
        return *found;
    const lang::Locale locale(toOUString(range.language), toOUString(range.country),
                              toOUString(range.variant));
    sal_Int32 key = m_formats->queryKey(toOUString(range.code), locale, false);
    // A negative key means the document holds no such format yet, so it is added and the new key
    // cached under the same id.
    if (key < 0)
        key = m_formats->addNew(toOUString(range.code), locale);
    m_keys.insert(id, key);
    return key;
}

void NumberFormatKeys::describe(sal_Int32 key, Calc::NumberFormatRange& range) {
    Reference<beans::XPropertySet> format = m_formats->getByKey(key);
    rtl::OUString code;
    lang::Locale locale;
    format->getPropertyValue(rtl::OUString("FormatString")) >>= code;
    format->getPropertyValue(rtl::OUString("Locale")) >>= locale;
    range.code = toQString(code);
    range.language = toQString(locale.Language);
    range.country = toQString(locale.Country);
    range.variant = toQString(locale.Variant);
}

bool NumberFormatKeys::isDate(sal_Int32 key) {
    auto found = m_dates.constFind(key);
    if (found != m_dates.constEnd())
        return *found;
    sal_Int16 type = 0;
    m_formats->getByKey(key)->getPropertyValue(rtl::OUString("Type")) >>= type;
    // Type is a bit set, so a date-and-time format also counts as a date.
    const bool date = (type & util::NumberFormat::DATE) != 0;
    m_dates.insert(key, date);
    return date;
}

int NumberFormatKeys::dateOrigin() {
    if (!m_dateOrigin) {
        util::Date origin;
        m_settings->getPropertyValue(rtl::OUString("NullDate")) >>= origin;
        // Computed only on the first call; a 1904-01-01 null date gives 1462.
        m_dateOrigin = static_cast<int>(
            QDate(1899, 12, 30).daysTo(QDate(origin.Year, origin.Month, origin.Day)));
    }
    return *m_dateOrigin;
}

Reference<sheet::XSheetCellRangeContainer> NumberFormatKeys::newRanges() {
    return Reference<sheet::XSheetCellRangeContainer>(
        m_factory->createInstance(rtl::OUString("com.sun.star.sheet.SheetCellRanges")),
        UNO_QUERY_THROW);
}

void MoveDates(QList<QVariantList>& rows, const QList<table::CellRangeAddress>& dates, int days) {
    // Zero days leaves every number as it is.
    if (days == 0)
        return;
    for (const table::CellRangeAddress& at : dates) {
        // Ranges are clipped to the rows and cells present, and only Double cells move: with days
        // 1462, 100 becomes 1562, while text in a date range is untouched.
        for (sal_Int32 r = at.StartRow; r <= at.EndRow && r < rows.size(); ++r) {
            QVariantList& row = rows[r];
            for (sal_Int32 c = at.StartColumn; c <= at.EndColumn && c < row.size(); ++c) {
                if (row[c].typeId() == QMetaType::Double)
                    row[c] = row[c].toDouble() + days;
            }
        }
    }
}
