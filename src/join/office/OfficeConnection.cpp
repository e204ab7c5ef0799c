#include "OfficeConnection.h"

#include "UnoObjects.h"
#include "UnoText.h"
#include "common/PrivateFolder.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QFileInfo>
#include <QProcess>
#include <QRandomGenerator>
#include <QStandardPaths>
#include <QThread>
#include <QUrl>

#include <com/sun/star/bridge/UnoUrlResolver.hpp>
#include <com/sun/star/bridge/XUnoUrlResolver.hpp>
#include <com/sun/star/frame/Desktop.hpp>
#include <com/sun/star/frame/XDesktop2.hpp>
#include <com/sun/star/lang/XMultiComponentFactory.hpp>
#include <cppuhelper/bootstrap.hxx>
#include <rtl/bootstrap.hxx>

#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <unistd.h>

using namespace css;
using css::uno::Reference;
using css::uno::UNO_QUERY_THROW;

namespace {

const QString DefaultProgramDir = QStringLiteral("/usr/lib/libreoffice/program");
constexpr int StartSeconds = 60;

QString officeProgram() {
    // ORRINDALE_SOFFICE names another office program (another install, or none at all).
    const QString chosen = qEnvironmentVariable("ORRINDALE_SOFFICE");
    if (!chosen.isEmpty())
        return QFileInfo(chosen).isExecutable() ? chosen : QString();
    const QString bundled = DefaultProgramDir + QStringLiteral("/soffice");
    if (QFileInfo(bundled).isExecutable())
        return bundled;
    return QStandardPaths::findExecutable(QStringLiteral("soffice"));
}

// The program folder of the office we talk to, whose libraries and type registry the
// bridge must match: the chosen soffice's own folder (links followed), or the default
// one when that folder holds no office (a wrapper script of the tests, say).
QString officeProgramDir() {
    const QString program = officeProgram();
    if (!program.isEmpty()) {
        const QString folder = QFileInfo(QFileInfo(program).canonicalFilePath()).absolutePath();
        if (QFileInfo::exists(folder + QStringLiteral("/fundamentalrc")))
            return folder;
    }
    return DefaultProgramDir;
}

// The local end of the bridge, made once per process.
Reference<uno::XComponentContext> localContext() {
    static Reference<uno::XComponentContext> context = [] {
        // Without this the type registry is not found through Debian's symlinked libraries.
        rtl::Bootstrap::set(rtl::OUString("URE_BOOTSTRAP"),
                            toOUString(QStringLiteral("vnd.sun.star.pathname:") +
                                       officeProgramDir() + QStringLiteral("/fundamentalrc")));
        return officeCall(QStringLiteral("The office's libraries could not be started"),
                          [] { return cppu::defaultBootstrap_InitialComponentContext(); });
    }();
    return context;
}

// Our processes other than this one whose command line holds marker (our private
// pipe name marks the office's launcher and the office itself).
QList<pid_t> processesWith(const QString& marker) {
    QList<pid_t> found;
    const QByteArray wanted = marker.toUtf8();
    const QDir proc(QStringLiteral("/proc"));
    for (const QString& entry : proc.entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
        bool isPid = false;
        const pid_t pid = entry.toInt(&isPid);
        if (!isPid || pid == getpid())
            continue;
        QFile cmdline(proc.filePath(entry + QStringLiteral("/cmdline")));
        if (cmdline.open(QIODevice::ReadOnly) && cmdline.readAll().contains(wanted))
            found.append(pid);
    }
    return found;
}

class LibreOffice : public Calc::Office {
public:
    explicit LibreOffice(OfficeKind kind) : m_kind(kind) {
        if (kind == OfficeKind::Headless) {
            m_pipe = QStringLiteral("orrindale_headless_%1_%2")
                         .arg(getpid())
                         .arg(QRandomGenerator::global()->generate());
        } else {
            m_pipe = QStringLiteral("orrindale_%1").arg(getuid());
        }
    }

    ~LibreOffice() override {
        if (m_kind != OfficeKind::Headless || !m_started)
            return;
        // The private office ends with the program, and its throwaway profile with it.
        try {
            if (m_context.is())
                frame::Desktop::create(m_context)->terminate();
        } catch (const uno::Exception&) {
        }
        const QDeadlineTimer deadline(5000);
        while (!deadline.hasExpired() && !processesWith(acceptMarker()).isEmpty())
            QThread::msleep(50);
        KillProcessesWith(acceptMarker());
        ForgetKillOnExit(acceptMarker());
        if (!m_officeFolder.isEmpty())
            QDir(m_officeFolder).removeRecursively();
    }

    std::shared_ptr<Calc::ServiceManager> serviceManager() override {
        connect(StartSeconds * 1000);
        return MakeUnoServiceManager(m_context);
    }

    void connect(int timeoutMs) override {
        if (!alive())
            reach(timeoutMs);
    }

    bool isHeadless() const override { return m_kind == OfficeKind::Headless; }

private:
    // What the office's own command line holds (its --accept argument) and the
    // watcher's does not.
    QString acceptMarker() const { return QStringLiteral("pipe,name=%1;").arg(m_pipe); }

    bool alive() {
        if (!m_context.is())
            return false;
        try {
            return m_context->getServiceManager().is();
        } catch (const uno::Exception&) {
            m_context.clear(); // the office closed or crashed: reconnect
            return false;
        }
    }

    Reference<uno::XComponentContext> tryResolve() {
        try {
            Reference<bridge::XUnoUrlResolver> resolver =
                bridge::UnoUrlResolver::create(localContext());
            const QString url =
                QStringLiteral("uno:pipe,name=%1;urp;StarOffice.ComponentContext").arg(m_pipe);
            return Reference<uno::XComponentContext>(resolver->resolve(toOUString(url)),
                                                     UNO_QUERY_THROW);
        } catch (const uno::Exception&) {
            return {}; // nothing listens on the pipe yet
        }
    }

    // A folder of its own inside the program's private folder for the private
    // office: its profile and its temporary files (copies of the inputs among them).
    QString makeOfficeFolder() {
        QByteArray pattern = QFile::encodeName(PrivateFolder() + QStringLiteral("/office-XXXXXX"));
        if (!::mkdtemp(pattern.data()))
            throw OrrindaleError(
                QStringLiteral("The temporary folder %1 cannot be used: %2")
                    .arg(PrivateFolder(), QString::fromLocal8Bit(std::strerror(errno))));
        const QString folder = QFile::decodeName(pattern);
        QDir(folder).mkpath(QStringLiteral("tmp"));
        return folder;
    }

    void startOffice() {
        const QString program = officeProgram();
        if (program.isEmpty())
            throw OrrindaleError(
                QStringLiteral("LibreOffice is not installed on this computer (no soffice program "
                               "was found)."));
        QStringList arguments{QStringLiteral("--nologo"), QStringLiteral("--norestore"),
                              QStringLiteral("--nodefault"),
                              QStringLiteral("--accept=pipe,name=%1;urp;").arg(m_pipe)};
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        if (m_kind == OfficeKind::Headless) {
            if (m_officeFolder.isEmpty())
                m_officeFolder = makeOfficeFolder();
            arguments << QStringLiteral("--headless") << QStringLiteral("--invisible")
                      << QStringLiteral("--nolockcheck")
                      << QStringLiteral("-env:UserInstallation=") +
                             QUrl::fromLocalFile(m_officeFolder + QStringLiteral("/profile"))
                                 .toString(QUrl::FullyEncoded);
            environment.insert(QStringLiteral("TMPDIR"), m_officeFolder + QStringLiteral("/tmp"));
            KillOnExit(acceptMarker());
        }
        // The launcher runs under a shell that notes its exit status, so an office that
        // ends before it answers is told at once rather than waited for.
        m_statusFile = PrivateFolder() + QStringLiteral("/office-status-%1").arg(++m_starts);
        QFile::remove(m_statusFile);
        QProcess process;
        process.setProgram(QStringLiteral("/bin/sh"));
        process.setArguments(QStringList{QStringLiteral("-c"),
                                         QStringLiteral("\"$@\"; echo $? > \"$0\""), m_statusFile,
                                         program} +
                             arguments);
        process.setProcessEnvironment(environment);
        process.setStandardInputFile(QProcess::nullDevice());
        process.setStandardOutputFile(QProcess::nullDevice());
        process.setStandardErrorFile(QProcess::nullDevice());
        if (!process.startDetached())
            throw OrrindaleError(
                QStringLiteral("LibreOffice (%1) could not be started.").arg(program));
        m_program = program;
        m_started = true;
    }

    // Throws when the started office program has ended with an error. Ending without
    // one is how a launcher hands its request to an office already running.
    void checkLauncher() {
        QFile status(m_statusFile);
        if (m_statusFile.isEmpty() || !status.open(QIODevice::ReadOnly))
            return;
        bool isNumber = false;
        const int code = QString::fromUtf8(status.readAll()).trimmed().toInt(&isNumber);
        if (isNumber && code != 0)
            throw OrrindaleError(
                QStringLiteral("LibreOffice (%1) ended with exit status %2 before it answered.")
                    .arg(m_program)
                    .arg(code));
    }

    void reach(int timeoutMs) {
        // An office may already listen on our pipe; otherwise start one and wait for it.
        m_context = tryResolve();
        if (m_context.is())
            return;
        startOffice();
        const QDeadlineTimer deadline(timeoutMs);
        while (!deadline.hasExpired()) {
            m_context = tryResolve();
            if (m_context.is())
                return;
            checkLauncher();
            QThread::msleep(100);
        }
        throw OrrindaleError(
            QStringLiteral("LibreOffice did not answer within %1 seconds.").arg(timeoutMs / 1000));
    }

    OfficeKind m_kind;
    QString m_pipe;
    QString m_program;
    bool m_started = false;
    int m_starts = 0;
    QString m_officeFolder;
    QString m_statusFile;
    Reference<uno::XComponentContext> m_context;
};

} // namespace

OfficeKind OfficeKindFromEnvironment() {
    return qEnvironmentVariable("ORRINDALE_OFFICE") == QStringLiteral("headless")
               ? OfficeKind::Headless
               : OfficeKind::Desktop;
}

std::unique_ptr<Calc::Office> CreateOffice(OfficeKind kind) {
    return std::make_unique<LibreOffice>(kind);
}

void KillProcessesWith(const QString& marker) {
    for (const pid_t pid : processesWith(marker))
        ::kill(pid, SIGKILL);
}

bool OfficeProgramInstalled() {
    return !officeProgram().isEmpty();
}
