#pragma once

#include <QList>
#include <QString>
#include <QStringList>
#include <sys/types.h>

// Which office the program talks to, from the environment variable
// ORRINDALE_OFFICE: unset or "desktop" the user's own office (started visible when
// none runs); "headless" a private office without a display, with a throwaway
// profile, started by the program and ended with it.
enum class OfficeKind { Desktop, Headless };
OfficeKind OfficeKindFromEnvironment();

// The office program as a process: which soffice, how it is started and how a
// private one is ended. It knows nothing of UNO; the office listens on the pipe
// named here, and the bridge reaches it there.
class OfficeProcess {
public:
    // The soffice to start: ORRINDALE_SOFFICE when set (another install, or none at
    // all), else the configured program folder's, else the first on PATH; "" for none.
    static QString program();
    // The program folder whose libraries and type registry the bridge must match.
    static QString programFolder();

    OfficeProcess(OfficeKind kind, QString pipeName);
    // A private office still running is ended.
    ~OfficeProcess();
    OfficeProcess(const OfficeProcess&) = delete;
    OfficeProcess& operator=(const OfficeProcess&) = delete;

    OfficeKind kind() const { return m_kind; }
    const QString& pipeName() const { return m_pipe; }
    bool started() const { return m_started; }

    // Starts the office program listening on the pipe. A private office gets a folder
    // of its own in the program's private folder (its profile and its temporary
    // files), and is killed by the watcher should the program die. Throws when there
    // is no program or it cannot be started.
    void start();
    // Whether the program started last is still on its way: it has neither ended nor
    // been stopped. Then it is waited for, not started again.
    bool launching() const;
    // Throws when the started program has already ended with an error. Ending
    // without one is how a launcher hands its request to an office already running.
    void checkLauncher() const;
    // Ends a private office at once: it holds nothing of the user's, and closing its
    // documents first may take many seconds. Asks it to end (SIGTERM), kills it when it
    // has not ended within graceMs, and removes its folder. Does nothing for the user's
    // own office.
    void stop(int graceMs);
    // Ends the office this object started, of either kind, when it still runs: one that
    // no longer answers on its pipe (told to quit, an office may stay without windows,
    // holding nothing, and never answer again). Asked with SIGTERM, killed after graceMs.
    void endHung(int graceMs);

private:
    void end(int graceMs);
    // What the office's own command line holds (its --accept argument) and the
    // watcher's does not.
    QString acceptMarker() const;
    QString makeOfficeFolder() const;

    OfficeKind m_kind;
    QString m_pipe;
    QString m_program;
    bool m_started = false;
    int m_starts = 0;
    QString m_officeFolder;
    QString m_statusFile;
    pid_t m_launcher = 0;  // the shell that runs the program and notes its status
    QStringList m_sockets; // a private office's, removed when it ends
};

// The sockets an office makes in /tmp and leaves there when it ends: its pipe and
// its single-instance pipe, named by its profile's URL.
QStringList PipeSockets(const QString& pipe, const QString& profileUrl);

// Our processes other than this one whose command line holds marker.
QList<pid_t> ProcessesWith(const QString& marker);
// Ends, at once, every such process (a private office that would not terminate, or
// one a test brings down as a crash would).
void KillProcessesWith(const QString& marker);
