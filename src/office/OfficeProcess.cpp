/*
 * Finds the soffice program, starts it detached under a small shell that records its exit status,
 * and ends the offices it started by finding them in /proc through their accept marker. For a
 * headless kind, start() first builds a private folder holding the profile, temporary files and
 * XDG folders, and registers the marker and the office's sockets through KillOnExit and
 * RemoveOnExit. launching() and checkLauncher() read the launcher's status file to tell whether a
 * start is still under way or has failed. Ending sends SIGTERM, waits up to the grace period, then
 * sends SIGKILL and removes the sockets and the folder. Ending does nothing until start() has
 * succeeded.
 */
#include "office/OfficeProcess.h"

#include "common/Errors.h"
#include "common/Logging.h"
#include "common/PrivateFolder.h"

#include <QCryptographicHash>
#include <QDeadlineTimer>
#include <QDir>
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>
#include <QThread>
#include <QUrl>

#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <unistd.h>

namespace {
// Comes from the build-time macro ORRINDALE_OFFICE_PROGRAM_DIR.
const QString ConfiguredProgramFolder = QStringLiteral(ORRINDALE_OFFICE_PROGRAM_DIR);
} // namespace

// Only the exact text "headless" picks Headless; unset, empty or any other value gives Desktop.
OfficeKind OfficeKindFromEnvironment() {
    return qEnvironmentVariable("ORRINDALE_OFFICE") == QStringLiteral("headless")
               ? OfficeKind::Headless
               : OfficeKind::Desktop;
}

QString OfficeProcess::program() {
    const QString chosen = qEnvironmentVariable("ORRINDALE_SOFFICE");
    // A set but non-executable path gives "" with no fallback, so pointing ORRINDALE_SOFFICE at
    // nothing behaves as if no office were installed.
    if (!chosen.isEmpty())
        return QFileInfo(chosen).isExecutable() ? chosen : QString();
    const QString configured = ConfiguredProgramFolder + QStringLiteral("/soffice");
    if (QFileInfo(configured).isExecutable())
        return configured;
    return QStandardPaths::findExecutable(QStringLiteral("soffice"));
}

QString OfficeProcess::programFolder() {
    // The chosen soffice's own folder (links followed), or the configured one when that
    // folder holds no office (a wrapper script of the tests, say).
    const QString chosen = program();
    if (!chosen.isEmpty()) {
        const QString folder = QFileInfo(QFileInfo(chosen).canonicalFilePath()).absolutePath();
        if (QFileInfo::exists(folder + QStringLiteral("/fundamentalrc")))
            return folder;
    }
    return ConfiguredProgramFolder;
}

OfficeProcess::OfficeProcess(OfficeKind kind, QString pipeName)
    : m_kind(kind), m_pipe(std::move(pipeName)) {}

OfficeProcess::~OfficeProcess() {
    stop(0);
}

QString OfficeProcess::acceptMarker() const {
    return QStringLiteral("pipe,name=%1;").arg(m_pipe);
}

QString OfficeProcess::makeOfficeFolder() const {
    // mkdtemp overwrites the XXXXXX in place, so the byte array must stay writable and, decoded
    // afterwards, names the folder actually made.
    QByteArray pattern = QFile::encodeName(PrivateFolder() + QStringLiteral("/office-XXXXXX"));
    if (!::mkdtemp(pattern.data()))
        throw OrrindaleError(
            QStringLiteral("The temporary folder %1 cannot be used: %2")
                .arg(PrivateFolder(), QString::fromLocal8Bit(std::strerror(errno))));
    const QString folder = QFile::decodeName(pattern);
    // This tmp subfolder becomes the office's TMPDIR below.
    QDir(folder).mkpath(QStringLiteral("tmp"));
    return folder;
}

void OfficeProcess::start() {
    const QString chosen = program();
    if (chosen.isEmpty())
        throw OfficeMissingError(
            QStringLiteral("LibreOffice is not installed on this computer (no soffice program "
                           "was found)."));
    QStringList arguments{QStringLiteral("--nologo"), QStringLiteral("--norestore"),
                          QStringLiteral("--nodefault"),
                          QStringLiteral("--accept=pipe,name=%1;urp;").arg(m_pipe)};
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    if (m_kind == OfficeKind::Headless) {
        // The folder is made once and kept across restarts; end() clears it, so the next start
        // after an end gets a fresh one.
        if (m_officeFolder.isEmpty())
            m_officeFolder = makeOfficeFolder();
        // The same encoded URL goes to -env:UserInstallation and to PipeSockets, so the hashed
        // socket name matches the one the office makes.
        const QString profile = QUrl::fromLocalFile(m_officeFolder + QStringLiteral("/profile"))
                                    .toString(QUrl::FullyEncoded);
        arguments << QStringLiteral("--headless") << QStringLiteral("--invisible")
                  << QStringLiteral("--nolockcheck")
                  << QStringLiteral("-env:UserInstallation=") + profile;
        environment.insert(QStringLiteral("TMPDIR"), m_officeFolder + QStringLiteral("/tmp"));
        // Its caches and settings go to its own folder, never the user's home (which
        // the office's libraries would make when it is missing).
        for (const char* variable : {"XDG_CACHE_HOME", "XDG_CONFIG_HOME", "XDG_DATA_HOME"})
            environment.insert(QString::fromLatin1(variable),
                               m_officeFolder + QStringLiteral("/") +
                                   QString::fromLatin1(variable).toLower());
        // HOME is replaced only when the home path is not a folder or HOME is empty.
        if (!QFileInfo(QDir::homePath()).isDir() || qEnvironmentVariableIsEmpty("HOME"))
            environment.insert(QStringLiteral("HOME"), m_officeFolder);
        // Registered before the launch, so a program that dies right after the start still has its
        // office killed.
        KillOnExit(acceptMarker());
        m_sockets = PipeSockets(m_pipe, profile);
        for (const QString& socket : std::as_const(m_sockets))
            RemoveOnExit(socket);
    }
    // The launcher runs under a shell that notes its exit status, so an office that
    // ends before it answers is told at once rather than waited for.
    m_statusFile = PrivateFolder() + QStringLiteral("/office-status-%1").arg(++m_starts);
    QFile::remove(m_statusFile);
    QProcess process;
    process.setProgram(QStringLiteral("/bin/sh"));
    // Within the shell script, $0 is the status file and "$@" is soffice followed by its
    // arguments; the shell runs it, then writes its exit code, such as 0 or 1, to that file.
    process.setArguments(QStringList{QStringLiteral("-c"),
                                     QStringLiteral("\"$@\"; echo $? > \"$0\""), m_statusFile,
                                     chosen} +
                         arguments);
    process.setProcessEnvironment(environment);
    process.setStandardInputFile(QProcess::nullDevice());
    process.setStandardOutputFile(QProcess::nullDevice());
    process.setStandardErrorFile(QProcess::nullDevice());
    qint64 pid = 0;
    if (!process.startDetached(&pid))
        throw OfficeMissingError(
            QStringLiteral("LibreOffice (%1) could not be started.").arg(chosen));
    m_program = chosen;
    // This is the shell's pid, not the office's; launching() watches it.
    m_launcher = static_cast<pid_t>(pid);
    m_started = true;
}

namespace {
// Whether a process runs: it exists and has not ended (an ended one may linger
// unreaped, its state "Z").
bool processRuns(pid_t pid) {
    QFile stat(QStringLiteral("/proc/%1/stat").arg(pid));
    // The pid check comes first, so the 0 held before any start never reads /proc/0.
    if (pid <= 0 || !stat.open(QIODevice::ReadOnly))
        return false;
    const QByteArray fields = stat.readAll();
    // The name in parentheses may itself hold spaces or ')', so the last ')' is used; the state
    // letter sits two bytes after it, past the space. 'Z' and 'X' count as not running.
    const qsizetype end = fields.lastIndexOf(')'); // the state follows the name
    return end > 0 && end + 2 < fields.size() && fields[end + 2] != 'Z' && fields[end + 2] != 'X';
}
} // namespace

bool OfficeProcess::launching() const {
    // The launcher notes its status when it ends; killed, it notes nothing, but is gone.
    return m_started && !QFileInfo::exists(m_statusFile) && processRuns(m_launcher);
}

void OfficeProcess::checkLauncher() const {
    QFile status(m_statusFile);
    // A missing status file (still running, or killed) throws nothing.
    if (m_statusFile.isEmpty() || !status.open(QIODevice::ReadOnly))
        return;
    bool isNumber = false;
    // Empty or non-numeric content, and exit status 0, are both left alone; only a readable
    // non-zero code throws.
    const int code = QString::fromUtf8(status.readAll()).trimmed().toInt(&isNumber);
    if (isNumber && code != 0)
        throw OfficeMissingError(
            QStringLiteral("LibreOffice (%1) ended with exit status %2 before it answered.")
                .arg(m_program)
                .arg(code));
}

void OfficeProcess::stop(int graceMs) {
    // The user's own office, the Desktop kind, is never ended here.
    if (m_kind == OfficeKind::Headless)
        end(graceMs);
}

void OfficeProcess::endHung(int graceMs) {
    if (launching())
        end(graceMs);
}

void OfficeProcess::end(int graceMs) {
    if (!m_started)
        return;
    // The launcher shell is hit as well, since its arguments carry the --accept text and so the
    // marker.
    for (const pid_t pid : ProcessesWith(acceptMarker()))
        ::kill(pid, SIGTERM);
    // With graceMs 0, as from the destructor, the deadline has already passed, so the code goes
    // straight to SIGKILL.
    const QDeadlineTimer deadline(graceMs);
    while (!deadline.hasExpired() && !ProcessesWith(acceptMarker()).isEmpty())
        QThread::msleep(20);
    // Whatever survived the grace period is killed outright.
    KillProcessesWith(acceptMarker());
    ForgetKillOnExit(acceptMarker());
    for (const QString& socket : std::as_const(m_sockets)) {
        QFile::remove(socket);
        ForgetRemoveOnExit(socket);
    }
    m_sockets.clear();
    if (!m_officeFolder.isEmpty())
        QDir(m_officeFolder).removeRecursively();
    m_officeFolder.clear();
    // With m_started cleared, a second end() or stop() returns at once.
    m_started = false;
}

QStringList PipeSockets(const QString& pipe, const QString& profileUrl) {
    // The office names its single-instance pipe by the MD5 of its profile's URL (the
    // UTF-16 text's bytes), each byte in hexadecimal without a leading zero.
    const QByteArray digest = QCryptographicHash::hash(
        QByteArrayView(reinterpret_cast<const char*>(profileUrl.utf16()), profileUrl.size() * 2),
        QCryptographicHash::Md5);
    // Each byte is written without padding, so 0x0a gives "a" and 0xff gives "ff"; the hash runs
    // from 16 to 32 characters.
    QString hash;
    for (const char byte : digest)
        hash += QString::number(static_cast<uchar>(byte), 16);
    // The prefix holds the user's id; for uid 1000 the pipe socket is /tmp/OSL_PIPE_1000_<pipe>.
    const QString prefix = QStringLiteral("/tmp/OSL_PIPE_%1_").arg(getuid());
    return {prefix + pipe, prefix + QStringLiteral("SingleOfficeIPC_") + hash};
}

QList<pid_t> ProcessesWith(const QString& marker) {
    QList<pid_t> found;
    const QByteArray wanted = marker.toUtf8();
    const QDir proc(QStringLiteral("/proc"));
    for (const QString& entry : proc.entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
        bool isPid = false;
        const pid_t pid = entry.toInt(&isPid);
        // This skips non-numeric entries such as "self", and this process itself.
        if (!isPid || pid == getpid())
            continue;
        QFile cmdline(proc.filePath(entry + QStringLiteral("/cmdline")));
        // cmdline holds the arguments separated by NUL bytes, and the search matches anywhere
        // within them; processes whose cmdline cannot be opened are skipped.
        if (cmdline.open(QIODevice::ReadOnly) && cmdline.readAll().contains(wanted))
            found.append(pid);
    }
    return found;
}

void KillProcessesWith(const QString& marker) {
    for (const pid_t pid : ProcessesWith(marker)) {
        qCInfo(lcOffice) << "killing process" << pid << "that holds" << marker;
        ::kill(pid, SIGKILL);
    }
}
