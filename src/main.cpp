#include "common/Prompts.h"
#include "join/office/OfficeConnection.h"
#include "shell/CommandLine.h"
#include "shell/ExitSignals.h"
#include "shell/Form1.h"
#include "shell/WidgetPrompts.h"

#include <QApplication>

namespace {
// The start-up check waits this long for the office before it warns.
constexpr int StartupProbeMs = 20000;
} // namespace

int main(int argc, char* argv[]) {
    if (WantsCommandLine(argc)) {
        QCoreApplication app(argc, argv);
        return RunCommandLine(app.arguments());
    }

    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Orrindale"));
    std::unique_ptr<Calc::Office> office = CreateOffice(OfficeKindFromEnvironment());
    int status = 0;
    {
        WidgetPrompts prompts;
        Form1 window(Form1::Services{prompts, *office, [&office] {
                                         if (!OfficeProgramInstalled())
                                             return false;
                                         office->connect(StartupProbeMs);
                                         return true;
                                     }});
        prompts.setParent(&window);
        // Asked to end from outside: close as the user would, which stops a running join.
        OnExitSignal([&window] {
            window.close();
            QApplication::quit();
        });
        window.load();
        window.show();
        status = app.exec();
    }
    office.reset(); // a private office ends before the program does
    return status;
}
