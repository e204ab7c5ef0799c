#include "common/PrivateFolder.h"

#include "common/Errors.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMutex>
#include <QProcess>
#include <QStringList>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <unistd.h>

namespace {

const QString KillList = QStringLiteral(".kill-on-exit");
const QString RemoveList = QStringLiteral(".remove-on-exit");

// Waits for the program to end, then ends the registered processes, removes the
// registered files and the folder. The lists are read only then, so they may change.
// An office still being launched when the program died may appear after the first
// round of kills: the kills are repeated until a round finds nothing.
const char* const WatcherScript =
    "while kill -0 \"$1\" 2>/dev/null; do sleep 1; done\n"
    "if [ -f \"$2/.kill-on-exit\" ]; then\n"
    "  for round in 1 2 3 4 5 6 7 8 9 10; do\n"
    "    found=\n"
    "    while IFS= read -r m; do\n"
    "      [ -n \"$m\" ] && pkill -KILL -f -- \"$m\" && found=1\n"
    "    done < \"$2/.kill-on-exit\"\n"
    "    [ -z \"$found\" ] && break\n"
    "    sleep 1\n"
    "  done\n"
    "fi\n"
    "if [ -f \"$2/.remove-on-exit\" ]; then\n"
    "  while IFS= read -r p; do [ -n \"$p\" ] && rm -f -- \"$p\"; done "
    "< \"$2/.remove-on-exit\"\n"
    "fi\n"
    "rm -rf -- \"$2\"\n";

struct State {
    QMutex mutex;
    QString folder;
    QStringList kill;
    QStringList remove;

    ~State() {
        // The safety net for programs that never call RemovePrivateFolder (tests).
        if (!folder.isEmpty())
            QDir(folder).removeRecursively();
    }
};

State& state() {
    static State instance;
    return instance;
}

void writeList(const QString& name, const QStringList& entries) {
    State& s = state();
    if (s.folder.isEmpty())
        return;
    QFile file(s.folder + QLatin1Char('/') + name);
    if (file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        file.write(entries.join(QLatin1Char('\n')).toUtf8() + '\n');
}

void startWatcher(const QString& folder) {
    QProcess watcher;
    watcher.setProgram(QStringLiteral("/bin/sh"));
    watcher.setArguments({QStringLiteral("-c"), QString::fromUtf8(WatcherScript),
                          QStringLiteral("orrindale-watcher"), QString::number(::getpid()),
                          folder});
    watcher.setStandardInputFile(QProcess::nullDevice());
    watcher.setStandardOutputFile(QProcess::nullDevice());
    watcher.setStandardErrorFile(QProcess::nullDevice());
    watcher.startDetached();
}

} // namespace

QString PrivateFolder() {
    State& s = state();
    const QMutexLocker lock(&s.mutex);
    if (!s.folder.isEmpty() && QFileInfo::exists(s.folder))
        return s.folder;
    // The folder TMPDIR names, as it is: Qt's own temporary path quietly gives up a
    // folder that does not exist, and the user is to hear about it instead.
    const QString variable = qEnvironmentVariable("TMPDIR");
    const QString temp = QDir::cleanPath(variable.isEmpty() ? QStringLiteral("/tmp") : variable);
    QByteArray pattern = QFile::encodeName(temp + QStringLiteral("/orrindale-XXXXXX"));
    if (!::mkdtemp(pattern.data())) {
        const int error = errno;
        throw OrrindaleError(QStringLiteral("The temporary folder %1 cannot be used: %2")
                                 .arg(temp, QString::fromLocal8Bit(std::strerror(error))));
    }
    s.folder = QFile::decodeName(pattern);
    startWatcher(s.folder);
    writeList(KillList, s.kill);
    writeList(RemoveList, s.remove);
    return s.folder;
}

void RemovePrivateFolder() {
    State& s = state();
    const QMutexLocker lock(&s.mutex);
    if (s.folder.isEmpty())
        return;
    QDir(s.folder).removeRecursively();
    s.folder.clear();
}

namespace {
// Changes one of the watcher's lists and writes it out at once.
template <typename Change>
void changeList(QStringList State::*list, const QString& name, Change&& change) {
    State& s = state();
    const QMutexLocker lock(&s.mutex);
    change(s.*list);
    writeList(name, s.*list);
}
} // namespace

void KillOnExit(const QString& marker) {
    changeList(&State::kill, KillList, [&](QStringList& l) { l.append(marker); });
}

void ForgetKillOnExit(const QString& marker) {
    changeList(&State::kill, KillList, [&](QStringList& l) { l.removeAll(marker); });
}

void RemoveOnExit(const QString& path) {
    changeList(&State::remove, RemoveList, [&](QStringList& l) { l.append(path); });
}

void ForgetRemoveOnExit(const QString& path) {
    changeList(&State::remove, RemoveList, [&](QStringList& l) { l.removeAll(path); });
}
