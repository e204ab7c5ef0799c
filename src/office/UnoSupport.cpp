/*
 * Converts the join's property lists into the office's, closes documents and the office's Start
 * Center windows through UNO, and reads cell values in the form the join keeps them.
 * closeStartCentersBeside relies on isStartCenter to pick which frames to close. heldValue falls
 * back on shownText for a value that is neither text nor a number.
 */
#include "office/UnoSupport.h"

#include <vector>

uno::Sequence<beans::PropertyValue> toUno(const Calc::PropertyList& list) {
    // The sequence is sized up front, and each entry is then filled in place through getArray.
    uno::Sequence<beans::PropertyValue> result(static_cast<sal_Int32>(list.size()));
    beans::PropertyValue* out = result.getArray();
    for (qsizetype i = 0; i < list.size(); ++i) {
        out[i].Name = toOUString(list[i].name);
        const QVariant& value = list[i].value;
        // Bool, Short and Int go as their own UNO types. Any other type, a double included, is
        // sent as its text through toString.
        switch (value.typeId()) {
        case QMetaType::Bool:
            out[i].Value <<= value.toBool();
            break;
        case QMetaType::Short:
            out[i].Value <<= static_cast<sal_Int16>(value.value<short>());
            break;
        case QMetaType::Int:
            out[i].Value <<= static_cast<sal_Int32>(value.toInt());
            break;
        default:
            out[i].Value <<= toOUString(value.toString());
        }
    }
    return result;
}

void closeComponent(const Reference<lang::XComponent>& component) {
    Reference<util::XCloseable> closeable(component, UNO_QUERY);
    if (closeable.is())
        closeable->close(true); // whoever vetoes takes over closing it
    else
        component->dispose();
}

bool isStartCenter(const Reference<frame::XFrame>& frame) {
    const Reference<lang::XServiceInfo> view(frame->getController(), UNO_QUERY);
    // A frame with no controller, or one whose controller lacks XServiceInfo, counts as no Start
    // Center.
    return view.is() && view->supportsService(rtl::OUString("com.sun.star.frame.StartModule"));
}

void closeStartCentersBeside(const Reference<frame::XFrame>& shown) {
    // The desktop is found as the frame's creator. A frame that something else created leaves
    // nothing closed.
    const Reference<frame::XFramesSupplier> desktop(shown->getCreator(), UNO_QUERY);
    if (!desktop.is())
        return;
    // Listed first: each one closed leaves the desktop's list.
    const Reference<container::XIndexAccess> frames(desktop->getFrames(), UNO_QUERY_THROW);
    std::vector<Reference<frame::XFrame>> startCenters;
    for (sal_Int32 index = 0; index < frames->getCount(); ++index) {
        Reference<frame::XFrame> frame(frames->getByIndex(index), UNO_QUERY);
        // The shown frame itself is skipped, even when it is a Start Center.
        if (frame.is() && frame != shown && isStartCenter(frame))
            startCenters.push_back(std::move(frame));
    }
    for (const Reference<frame::XFrame>& frame : startCenters) {
        // If one frame cannot be closed, that is only logged, and the rest are still closed.
        try {
            Reference<util::XCloseable>(frame, UNO_QUERY_THROW)->close(true);
        } catch (const uno::Exception& e) {
            qCInfo(lcOffice) << "a Start Center stayed beside the result:" << officeMessage(e);
        }
    }
}

QString shownText(const Reference<table::XCellRange>& range, sal_Int32 column, sal_Int32 row) {
    // Throws when the cell has no XText interface.
    return toQString(Reference<text::XText>(range->getCellByPosition(column, row), UNO_QUERY_THROW)
                         ->getString());
}

QVariant heldValue(const uno::Any& cell, const Reference<table::XCellRange>& range,
                   sal_Int32 column, sal_Int32 row) {
    rtl::OUString text;
    double number = 0;
    // An empty text becomes a null QVariant.
    if (cell >>= text)
        return text.isEmpty() ? QVariant() : QVariant(toQString(text));
    // A number is returned as a double.
    if (cell >>= number)
        return number;
    return shownText(range, column, row);
}
