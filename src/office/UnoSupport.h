#pragma once

// What the office's UNO objects share: the UNO headers of the types used, the
// conversions of our values to UNO's, and the reading of a cell as it shows.

#include "calc/Calc.h"
#include "common/ExitSignals.h"
#include "common/Logging.h"
#include "office/NumberFormatKeys.h"
#include "office/PackageCheck.h"
#include "office/UnoText.h"

#include <QHash>
#include <QUrl>
#include <mutex>
#include <optional>

#include <com/sun/star/awt/XTopWindow.hpp>
#include <com/sun/star/awt/XWindow.hpp>
#include <com/sun/star/awt/XWindow2.hpp>
#include <com/sun/star/beans/PropertyValue.hpp>
#include <com/sun/star/beans/XPropertySet.hpp>
#include <com/sun/star/container/XEnumeration.hpp>
#include <com/sun/star/container/XEnumerationAccess.hpp>
#include <com/sun/star/container/XIndexAccess.hpp>
#include <com/sun/star/container/XNamed.hpp>
#include <com/sun/star/frame/Desktop.hpp>
#include <com/sun/star/frame/DispatchHelper.hpp>
#include <com/sun/star/frame/XComponentLoader.hpp>
#include <com/sun/star/frame/XController.hpp>
#include <com/sun/star/frame/XDesktop2.hpp>
#include <com/sun/star/frame/XDispatchHelper.hpp>
#include <com/sun/star/frame/XDispatchProvider.hpp>
#include <com/sun/star/frame/XFrame.hpp>
#include <com/sun/star/frame/XFrames.hpp>
#include <com/sun/star/frame/XFramesSupplier.hpp>
#include <com/sun/star/frame/XModel.hpp>
#include <com/sun/star/frame/XStorable.hpp>
#include <com/sun/star/frame/XTitle.hpp>
#include <com/sun/star/lang/Locale.hpp>
#include <com/sun/star/lang/XComponent.hpp>
#include <com/sun/star/lang/XServiceInfo.hpp>
#include <com/sun/star/sheet/CellFlags.hpp>
#include <com/sun/star/sheet/SheetLinkMode.hpp>
#include <com/sun/star/sheet/XCellRangeAddressable.hpp>
#include <com/sun/star/sheet/XCellRangeData.hpp>
#include <com/sun/star/sheet/XCellRangesQuery.hpp>
#include <com/sun/star/sheet/XSheetCellCursor.hpp>
#include <com/sun/star/sheet/XSheetCellRangeContainer.hpp>
#include <com/sun/star/sheet/XSheetCellRanges.hpp>
#include <com/sun/star/sheet/XSheetLinkable.hpp>
#include <com/sun/star/sheet/XSpreadsheet.hpp>
#include <com/sun/star/sheet/XSpreadsheetDocument.hpp>
#include <com/sun/star/sheet/XSpreadsheetView.hpp>
#include <com/sun/star/sheet/XSpreadsheets.hpp>
#include <com/sun/star/sheet/XUniqueCellFormatRangesSupplier.hpp>
#include <com/sun/star/sheet/XUsedAreaCursor.hpp>
#include <com/sun/star/table/XCellRange.hpp>
#include <com/sun/star/table/XColumnRowRange.hpp>
#include <com/sun/star/table/XTableColumns.hpp>
#include <com/sun/star/table/XTableRows.hpp>
#include <com/sun/star/task/PasswordRequest.hpp>
#include <com/sun/star/task/XInteractionAbort.hpp>
#include <com/sun/star/task/XInteractionHandler.hpp>
#include <com/sun/star/task/XInteractionRequest.hpp>
#include <com/sun/star/text/XText.hpp>
#include <com/sun/star/util/NumberFormat.hpp>
#include <com/sun/star/util/XCloseable.hpp>
#include <com/sun/star/util/XNumberFormatTypes.hpp>
#include <com/sun/star/util/XNumberFormatsSupplier.hpp>
#include <com/sun/star/util/XSearchDescriptor.hpp>
#include <com/sun/star/util/XSearchable.hpp>
#include <cppuhelper/implbase1.hxx>
#include <rtl/ref.hxx>

using namespace css;
using css::uno::Reference;
using css::uno::UNO_QUERY;
using css::uno::UNO_QUERY_THROW;

// A list of properties as the office takes them.
uno::Sequence<beans::PropertyValue> toUno(const Calc::PropertyList& list);

// Closes a document without storing it.
void closeComponent(const Reference<lang::XComponent>& component);

// Whether a window (frame) of the office shows its Start Center, which the office puts
// in the place of the last document the user closed (and which a document opened from
// it takes the place of).
bool isStartCenter(const Reference<frame::XFrame>& frame);
// Closes the office's Start Centers but in `shown`: a document shown in a window of
// its own takes their place, as a document opened from one would.
void closeStartCentersBeside(const Reference<frame::XFrame>& shown);

// What a cell shows: its text as the office formats it.
QString shownText(const Reference<table::XCellRange>& range, sal_Int32 column, sal_Int32 row);

// A value of getDataArray as the join holds it. An error result comes as nothing at
// all: it is kept as the text it shows ("#DIV/0!"), since the office would write an
// empty value back as "#N/A".
QVariant heldValue(const uno::Any& cell, const Reference<table::XCellRange>& range,
                   sal_Int32 column, sal_Int32 row);

// What a document and its sheets share: whether the document was closed, and a lock
// that keeps a close from coming between the check and a call. A signal closes a
// result on a thread of its own (see UndoneBySignal), under the join's calls: a call
// on a closed document gets null objects from the office, and would end the program.
class DocumentState {
public:
    // One office call on the document (see officeCall), unless it was closed.
    template <typename Call> auto call(const QString& what, Call&& body) -> decltype(body()) {
        const std::lock_guard lock(m_mutex);
        if (m_closed) {
            if (UndoingForSignal())
                throw StopRequestedError(); // it went with the program's end
            throw OrrindaleError(what + QStringLiteral(": the document was closed."));
        }
        return officeCall(what, std::forward<Call>(body));
    }
    // Closes it, once the call under way has ended; a closed one stays closed.
    void close(const Reference<lang::XComponent>& component) {
        const std::lock_guard lock(m_mutex);
        if (m_closed)
            return;
        m_closed = true; // whatever the office says, it is not to be used any more
        officeCall(QStringLiteral("The document could not be closed"),
                   [&] { closeComponent(component); });
    }

private:
    // A call may make another of the same document (the view a window is found from).
    std::recursive_mutex m_mutex;
    bool m_closed = false;
};

// A document's window frame.
class UnoFrame : public Calc::Frame {
public:
    explicit UnoFrame(Reference<frame::XFrame> xFrame) : frame(std::move(xFrame)) {}
    Reference<frame::XFrame> frame;
};
