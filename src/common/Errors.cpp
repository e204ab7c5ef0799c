/*
 * Turns errors into the words a report shows: the exception being handled, an error number, or a
 * failed file, where errno's reason replaces Qt's uninformative one.
 */
#include "common/Errors.h"

#include <cerrno>
#include <cstring>

#include <exception>

QString DescribeCurrentException() {
    try {
        // Rethrows the exception being handled, so it is to be called only inside a catch block.
        throw;
    } catch (const OrrindaleError& e) {
        return e.description();
    } catch (const std::exception& e) {
        return QString::fromUtf8(e.what());
    } catch (...) {
        return QStringLiteral("Unknown error");
    }
}

QString SystemReason(int error) {
    return QString::fromLocal8Bit(std::strerror(error));
}

QString FileErrorReason(const QFileDevice& file) {
    // Taken first, before any later call can change errno.
    const int error = errno;
    const QString reason = file.errorString();
    if (error != 0 &&
        (file.error() == QFileDevice::NoError || reason == QLatin1String("Unknown error")))
        return SystemReason(error);
    return reason;
}
