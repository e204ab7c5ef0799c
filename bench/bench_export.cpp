// The sheet export per file and per sheet, against the office's own conversion of
// the same files (soffice --convert-to csv) in the same run.
//
// usage: bench_export SHEETS_PER_FILE FILE...
#include "office/OfficeConnection.h"
#include "reading/IntermediateFiles.h"
#include "reading/SheetExport.h"
#include "support/ScriptedPrompts.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QProcess>
#include <QTemporaryDir>
#include <cstdio>

// Runs the export through the join's own code first, then the same files through soffice's own CSV
// conversion, and prints both times and their ratio.
int main(int argc, char* argv[]) {
    QCoreApplication app(argc, argv);
    // A missing first argument gives an empty string, which toInt reads as 0, so the check below
    // refuses it.
    const int sheetsPerFile = app.arguments().value(1).toInt();
    const QStringList files = app.arguments().mid(2);
    if (files.isEmpty() || sheetsPerFile < 1) {
        std::fprintf(stderr, "usage: bench_export SHEETS_PER_FILE FILE...\n");
        return 2;
    }
    QTemporaryDir work;
    double ours = 0;
    {
        // The office exists only inside this block, so it goes out of scope before the soffice
        // conversion below is timed; the connect waits up to 60 s and sits outside the clock.
        auto office = CreateOffice(OfficeKind::Headless);
        office->connect(60000); // start-up is not part of the export
        ScriptedPrompts prompts;
        QElapsedTimer clock;
        clock.start();
        // Every file exports into the same temporary folder; failed steps are counted afterwards
        // from prompts.reports.
        for (const QString& file : files)
            SaveCalcToCSV(*office, prompts, IntermediateFiles(work.path()), file, {});
        ours = clock.elapsed() / 1000.0;
        if (!prompts.reports.isEmpty())
            std::printf("%lld steps failed\n", static_cast<long long>(prompts.reports.size()));
    }
    // An empty temporary profile gives the soffice runs below a user installation of their own.
    QTemporaryDir profile;
    QTemporaryDir out;
    const QStringList start{QStringLiteral("--headless"), QStringLiteral("--norestore"),
                            QStringLiteral("-env:UserInstallation=file://") + profile.path()};
    auto quietly = [](const QStringList& arguments) {
        QProcess office;
        office.setStandardOutputFile(QProcess::nullDevice());
        office.setStandardErrorFile(QProcess::nullDevice());
        office.start(QStringLiteral("soffice"), arguments);
        office.waitForFinished(-1);
    };
    // This untimed run only initialises and ends, so the new profile is filled before the clock
    // starts; the timed run still pays its own start-up, as the printout says.
    quietly(start + QStringList{QStringLiteral("--terminate_after_init")});
    QElapsedTimer clock;
    clock.start();
    // One soffice call converts the whole list, so start-up is paid once, not once per file.
    quietly(start +
            QStringList{
                QStringLiteral("--convert-to"),
                QStringLiteral(
                    "csv:Text - txt - csv (StarCalc):44,34,76,1,,0,false,true,true,false,false,-1"),
                QStringLiteral("--outdir"), out.path()} +
            files);
    const double floor = clock.elapsed() / 1000.0;
    std::printf("export: %.3f s for %lld files (%.1f ms a file, %.1f ms a sheet)\n", ours,
                static_cast<long long>(files.size()), 1000 * ours / files.size(),
                1000 * ours / files.size() / sheetsPerFile);
    std::printf("office convert-to csv (with its start-up): %.3f s (%.1f ms a file)\n", floor,
                1000 * floor / files.size());
    // Below 1 means the join's export took less time than the office's own conversion.
    std::printf("ratio export / convert-to: %.2f\n", ours / floor);
    return 0;
}
