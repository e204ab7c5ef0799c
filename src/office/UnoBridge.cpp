#include "office/UnoBridge.h"

#include "common/Logging.h"
#include "office/UnoObjects.h"
#include "office/UnoText.h"

#include <QMutex>
#include <QThread>
#include <csignal>

#include <com/sun/star/bridge/UnoUrlResolver.hpp>
#include <com/sun/star/bridge/XUnoUrlResolver.hpp>
#include <com/sun/star/lang/XComponent.hpp>
#include <cppuhelper/bootstrap.hxx>
#include <rtl/bootstrap.hxx>

using namespace css;
using css::uno::Reference;
using css::uno::UNO_QUERY;
using css::uno::UNO_QUERY_THROW;

namespace {
constexpr int RetryMs = 100;
} // namespace

struct UnoBridge::Contexts {
    Reference<uno::XComponentContext> local;
    Reference<uno::XComponentContext> remote;
};

UnoBridge::UnoBridge(const QString& programFolder, QString pipeName)
    : m_pipe(std::move(pipeName)), m_contexts(std::make_unique<Contexts>()) {
    // Reader offices make their bridges on threads of their own, at the same time.
    static QMutex bootstrapping;
    const QMutexLocker lock(&bootstrapping);
    // A write to the pipe of an office that has just died raises SIGPIPE, whose default
    // ends the whole program without a word; ignored, the write fails and the bridge
    // reports a lost office like any other.
    std::signal(SIGPIPE, SIG_IGN);
    // Without this the type registry is not found through Debian's symlinked libraries.
    rtl::Bootstrap::set(rtl::OUString("URE_BOOTSTRAP"),
                        toOUString(QStringLiteral("vnd.sun.star.pathname:") + programFolder +
                                   QStringLiteral("/fundamentalrc")));
    m_contexts->local = officeCall(QStringLiteral("The office's libraries could not be started"),
                                   [] { return cppu::defaultBootstrap_InitialComponentContext(); });
}

UnoBridge::~UnoBridge() {
    m_contexts->remote.clear();
    // Disposing the local context ends its service manager and the bridges it made.
    try {
        Reference<lang::XComponent> local(m_contexts->local, UNO_QUERY);
        if (local.is())
            local->dispose();
    } catch (const uno::Exception& e) {
        qCInfo(lcOffice) << "disposing the local UNO context failed:" << officeMessage(e);
    }
}

bool UnoBridge::resolve() {
    try {
        Reference<bridge::XUnoUrlResolver> resolver =
            bridge::UnoUrlResolver::create(m_contexts->local);
        const QString url =
            QStringLiteral("uno:pipe,name=%1;urp;StarOffice.ComponentContext").arg(m_pipe);
        m_contexts->remote.set(resolver->resolve(toOUString(url)), UNO_QUERY_THROW);
        m_lastError.clear();
        return true;
    } catch (const uno::Exception& e) {
        // Mostly "nothing listens on the pipe yet"; kept for the message that gives up.
        m_contexts->remote.clear();
        m_lastError = officeMessage(e);
        return false;
    }
}

bool UnoBridge::resolveWithin(QDeadlineTimer deadline, const std::function<void()>& betweenTries) {
    while (!deadline.hasExpired()) {
        if (resolve())
            return true;
        if (betweenTries)
            betweenTries();
        QThread::msleep(RetryMs);
    }
    return false;
}

bool UnoBridge::alive() {
    if (!m_contexts->remote.is())
        return false;
    try {
        return m_contexts->remote->getServiceManager().is();
    } catch (const uno::Exception& e) {
        qCInfo(lcOffice) << "the office no longer answers:" << officeMessage(e);
        m_contexts->remote.clear(); // the office closed or crashed: the next use reconnects
        return false;
    }
}

std::shared_ptr<Calc::ServiceManager> UnoBridge::serviceManager() const {
    if (!m_contexts->remote.is())
        throw OfficeAwayError(QStringLiteral("LibreOffice has ended or stopped answering."));
    return MakeUnoServiceManager(m_contexts->remote);
}
