#include "cli/Arguments.h"
#include "cli/CommandLine.h"
#include "common/ExitSignals.h"
#include "common/PrivateFolder.h"
#include "common/Prompts.h"
#include "office/OfficeConnection.h"
#include "shell/Form1.h"
#include "shell/WidgetPrompts.h"

#include <QApplication>
#include <QTextStream>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <malloc.h>
#include <sys/resource.h>
#include <thread>
#include <unistd.h>

namespace {
// How long a program asked to end by a signal may take to close: a logout waits for it.
constexpr int ExitSignalGraceMs = 1800;
// How long the end waits for a signal's closing of the results not handed over (on a
// thread of its own, see UndoneBySignal) before the office connection goes: closing one
// takes an office that answers well under a second; one that does not answer is not
// waited for longer.
constexpr int SignalUndoWaitMs = 1500;

// Ends the program after ms, whatever it is doing then (a dialog's loop, a join's
// office call): the watcher removes the private folder and ends the offices.
void EndWithin(int ms) {
    std::thread([ms] {
        std::this_thread::sleep_for(std::chrono::milliseconds(ms));
        std::_Exit(1);
    }).detach();
}

QStringList argumentsOf(int argc, char* argv[]) {
    QStringList arguments;
    for (int i = 0; i < argc; ++i)
        arguments.append(QString::fromLocal8Bit(argv[i]));
    return arguments;
}

// Whether Qt can find a display: a window needs a graphical desktop, unless a
// platform is chosen explicitly (offscreen, for instance).
bool DisplayAvailable(const QStringList& arguments) {
    for (const char* variable : {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM"}) {
        if (!qEnvironmentVariableIsEmpty(variable))
            return true;
    }
    return arguments.contains(QStringLiteral("-platform")) ||
           arguments.contains(QStringLiteral("--platform"));
}

int runWindow(int argc, char* argv[]) {
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Orrindale"));
    std::unique_ptr<Calc::Office> office = CreateOffice(OfficeKindFromEnvironment());
    int status = 0;
    {
        WidgetPrompts prompts;
        Form1 window(Form1::Services{
            prompts, *office, [&office] { return OfficeNotMissing(*office); }, MakeReaderOffice});
        prompts.setParent(&window);
        // Asked to end from outside: close as the user would, which stops a running join.
        // Before the event loop runs (during the splash) the request is kept and the
        // program ends as soon as the start-up is over.
        bool exitRequested = false;
        const ExitSignalHandler onExitSignal([&window, &exitRequested] {
            exitRequested = true;
            EndWithin(ExitSignalGraceMs);
            window.closeForExit();
            QApplication::quit();
        });
        window.load();
        if (exitRequested)
            status = 1;
        else {
            window.show();
            status = app.exec();
        }
    }
    WaitForUndoneBySignal(SignalUndoWaitMs);
    office.reset(); // a private office ends before the program does
    return status;
}
} // namespace

int main(int argc, char* argv[]) {
    // Before anything slow: a signal from now on is answered (the join stopped, the
    // report written) rather than ending the program by its default action.
    CatchExitSignalsEarly();
    // One malloc arena for every thread: the reader threads' short-lived texts would
    // otherwise each grow an arena of their own, a few MiB of peak for no speed.
    mallopt(M_ARENA_MAX, 1);
    // Blocks of 128 KiB and more are mapped from the system, whatever was freed before.
    // The .xlsx writer gives every sheet a row of 16,384 cell pointers (128 KiB),
    // calloc'd: mapped, they are zero pages nothing touches; taken from the heap (where
    // glibc's threshold slides once larger blocks were freed), calloc writes them all,
    // 140 KiB a sheet, 1.28 GB for a workbook of 9,000 sheets.
    mallopt(M_MMAP_THRESHOLD, 128 * 1024);
    // As many open files as the system allows this user: the .xlsx writer keeps one
    // open per sheet until the package is written, and a workbook past the usual 1,024
    // would otherwise go to the office, which takes gigabytes for it.
    rlimit files{};
    if (::getrlimit(RLIMIT_NOFILE, &files) == 0 && files.rlim_cur < files.rlim_max) {
        files.rlim_cur = files.rlim_max;
        ::setrlimit(RLIMIT_NOFILE, &files);
    }
    const QStringList arguments = argumentsOf(argc, argv);
    int status = 0;
    if (WantsCommandLine(arguments)) {
        QCoreApplication app(argc, argv);
        QTextStream out(stdout), err(stderr), in(stdin);
        Console console{out, err, in, ::isatty(STDERR_FILENO) == 1};
        std::unique_ptr<Calc::Office> office = CreateOffice(OfficeKindFromEnvironment());
        status = RunCommandLine(app.arguments(), console, *office, MakeReaderOffice);
        WaitForUndoneBySignal(SignalUndoWaitMs);
    } else if (!DisplayAvailable(arguments)) {
        std::fputs("orrindale: the window needs a graphical desktop, and none was found (no "
                   "DISPLAY or WAYLAND_DISPLAY).\n"
                   "Without one, join from the command line: orrindale --sheet or --workbook "
                   "(see orrindale --help).\n",
                   stderr);
        status = 2;
    } else {
        status = runWindow(argc, argv);
    }
    RemovePrivateFolder();
    return status;
}
