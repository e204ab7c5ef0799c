#include "common/Errors.h"

#include <exception>

QString DescribeCurrentException() {
    try {
        throw;
    } catch (const OrrindaleError& e) {
        return e.description();
    } catch (const std::exception& e) {
        return QString::fromUtf8(e.what());
    } catch (...) {
        return QStringLiteral("Unknown error");
    }
}
