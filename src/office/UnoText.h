#pragma once

#include "common/Errors.h"

#include <QRegularExpression>
#include <QString>
#include <cerrno>
#include <com/sun/star/lang/DisposedException.hpp>
#include <com/sun/star/uno/Exception.hpp>
#include <cstring>
#include <rtl/ustring.hxx>

inline rtl::OUString toOUString(const QString& text) {
    return rtl::OUString(reinterpret_cast<const sal_Unicode*>(text.utf16()),
                         static_cast<sal_Int32>(text.size()));
}

inline QString toQString(const rtl::OUString& text) {
    return QString(reinterpret_cast<const QChar*>(text.getStr()), text.getLength());
}

// The office's own message without the source locations it carries
// ("at ./framework/source/loadenv/loadenv.cxx:189"): they mean nothing to a user.
// Whether the office failed for a full disk, which it says in its error code's words
// ("0x909(Error Area:Io Class:Space Code:9)").
inline bool diskFull(const css::uno::Exception& e) {
    return toQString(e.Message).contains(QStringLiteral("Class:Space"));
}

inline QString officeMessage(const css::uno::Exception& e) {
    static const QRegularExpression location(
        QStringLiteral(R"(\s*(?:\bat\s+)?\S+\.(?:cxx|hxx|cpp|hpp|c|h):\d+(?::\d+)?)"));
    // A full disk is told as the system tells it.
    if (diskFull(e))
        return QString::fromLocal8Bit(std::strerror(ENOSPC));
    return toQString(e.Message).remove(location).trimmed();
}

// Runs one office call; an office exception leaves as an OrrindaleError whose
// description says what failed, followed by the office's own (often terse) message.
// A bridge to an office that has gone away gives an OfficeAwayError.
template <typename Call> auto officeCall(const QString& what, Call&& call) -> decltype(call()) {
    try {
        return call();
    } catch (const css::lang::DisposedException&) {
        throw OfficeAwayError(what +
                              QStringLiteral(": LibreOffice has ended or stopped answering."));
    } catch (const css::uno::Exception& e) {
        const QString message = officeMessage(e);
        const QString said =
            message.isEmpty() ? what : what + QStringLiteral(" (") + message + QLatin1Char(')');
        if (diskFull(e))
            throw DiskFullError(said);
        throw OrrindaleError(said);
    }
}
