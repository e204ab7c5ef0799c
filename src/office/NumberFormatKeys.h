#pragma once

#include "calc/Calc.h"

#include <QHash>
#include <QList>
#include <QString>
#include <QVariantList>
#include <optional>

#include <com/sun/star/beans/XPropertySet.hpp>
#include <com/sun/star/lang/XMultiServiceFactory.hpp>
#include <com/sun/star/sheet/XSheetCellRangeContainer.hpp>
#include <com/sun/star/table/CellRangeAddress.hpp>
#include <com/sun/star/util/XNumberFormats.hpp>
#include <com/sun/star/util/XNumberFormatsSupplier.hpp>

// A document's number formats: found or added by their code, described, told apart as
// dates, and set without the office fitting row heights to them; and the document's
// date origin, which its dates count from.
class NumberFormatKeys {
public:
    explicit NumberFormatKeys(
        const css::uno::Reference<css::util::XNumberFormatsSupplier>& supplier);

    // Runs `apply` with the office's fitting of row heights switched off: a number
    // format never changes a row's height, and the office would otherwise fit every
    // row of the cells formatted, once for each format set.
    template <typename Apply> void withoutFittingHeights(Apply&& apply) {
        const bool wasOn = fittingHeights(false);
        try {
            apply();
        } catch (const css::uno::Exception&) {
            try {
                fittingHeights(wasOn);
            } catch (const css::uno::Exception&) {
                // the office went away, or refuses: the first failure is the one to report
            }
            throw;
        }
        fittingHeights(wasOn);
    }

    // This document's key of a format, added when it has none.
    sal_Int32 keyOf(const Calc::NumberFormatRange& range);
    // The code and language of one of this document's keys.
    void describe(sal_Int32 key, Calc::NumberFormatRange& range);
    // Whether a key formats its numbers as dates (with or without a time of day).
    bool isDate(sal_Int32 key);
    // The document's date origin in days after 1899-12-30, the usual one; 1462 for a
    // workbook of the 1904 date system. A date's number counts from the origin.
    int dateOrigin();
    // An empty set of ranges of this document's cells, to format many at once.
    css::uno::Reference<css::sheet::XSheetCellRangeContainer> newRanges();

private:
    // Switches the fitting on or off; says whether it was on.
    bool fittingHeights(bool on);

    css::uno::Reference<css::util::XNumberFormats> m_formats;
    css::uno::Reference<css::lang::XMultiServiceFactory> m_factory;
    css::uno::Reference<css::beans::XPropertySet> m_settings;
    QHash<QString, sal_Int32> m_keys;
    QHash<sal_Int32, bool> m_dates;
    std::optional<int> m_dateOrigin;
};

// Moves the numbers of the date cells among rows (which start at the sheet's first
// cell) by days.
void MoveDates(QList<QVariantList>& rows, const QList<css::table::CellRangeAddress>& dates,
               int days);
