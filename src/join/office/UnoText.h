#pragma once

#include "common/Errors.h"

#include <QString>
#include <com/sun/star/uno/Exception.hpp>
#include <rtl/ustring.hxx>

inline rtl::OUString toOUString(const QString& text) {
    return rtl::OUString(reinterpret_cast<const sal_Unicode*>(text.utf16()),
                         static_cast<sal_Int32>(text.size()));
}

inline QString toQString(const rtl::OUString& text) {
    return QString(reinterpret_cast<const QChar*>(text.getStr()), text.getLength());
}

// Runs one office call; an office exception leaves as an OrrindaleError whose
// description says what failed, followed by the office's own (often terse) message.
template <typename Call> auto officeCall(const QString& what, Call&& call) -> decltype(call()) {
    try {
        return call();
    } catch (const css::uno::Exception& e) {
        const QString message = toQString(e.Message).trimmed();
        throw OrrindaleError(
            message.isEmpty() ? what : what + QStringLiteral(" (") + message + QLatin1Char(')'));
    }
}
