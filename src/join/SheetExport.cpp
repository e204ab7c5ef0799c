#include "SheetExport.h"

#include "Calc.h"
#include "CsvReader.h"
#include "common/CommonRoutines.h"
#include "common/ErrorReport.h"
#include "common/Errors.h"

#include <QFile>

QString IntermediateCsvPath(const QString& exportFolder) {
    return exportFolder + QStringLiteral("/export.csv");
}

ExportOutcome SaveCalcToCSV(Calc::Office& office, Prompts& prompts, const QString& exportFolder,
                            const QString& path, QString& text) {
    using namespace Calc;
    StepRunner steps(prompts, QStringLiteral("Calc"), QStringLiteral("SaveCalcToCSV"));
    steps.setOutfile(QString());
    steps.setSubject(path);
    constexpr const char* noDocument = "There is no document: the input file was not opened.";

    std::shared_ptr<ServiceManager> serviceManager;
    std::shared_ptr<Desktop> desktop;
    std::shared_ptr<Document> document;
    std::shared_ptr<DispatchHelper> dispatcher;
    std::shared_ptr<Frame> frame;

    steps.step(100, [&] { serviceManager = office.serviceManager(); });
    steps.step(102, [&] { desktop = Need(serviceManager, NoOffice).createDesktop(); });
    steps.step(104, [&] {
        // Read-only: a stale lock file of another office would otherwise stop a hidden load.
        const PropertyList arguments{NewPropertyValue(QStringLiteral("Hidden"), true),
                                     NewPropertyValue(QStringLiteral("ReadOnly"), true)};
        document = Need(desktop, NoOffice)
                       .loadComponentFromURL(FileUrl(path), QStringLiteral("_blank"), 0, arguments);
        if (!document)
            throw UnusableInputError(
                QStringLiteral("%1 is not a spreadsheet that the office can open.").arg(path),
                QStringLiteral("not a spreadsheet"));
    });
    steps.step(106, [&] { dispatcher = Need(serviceManager, NoOffice).createDispatchHelper(); });
    steps.step(108, [&] { Need(document, noDocument).getCurrentController(); });
    steps.step(110, [&] { frame = Need(document, noDocument).getFrame(); });
    steps.step(112, [&] { Need(document, noDocument); });

    // The sheet names are read before the loop: each sheet is moved to the front to be
    // exported, which changes the order of the rest.
    QStringList names;
    steps.step(114, [&] { names = Need(document, noDocument).getElementNames(); });

    for (int number = 1; number <= names.size(); ++number) {
        PropertyList jump;
        steps.step(116, [&] {
            jump = {NewPropertyValue(QStringLiteral("Nr"), QVariant::fromValue<short>(number))};
        });
        steps.step(118, [&] {
            Need(dispatcher, NoOffice)
                .executeDispatch(Need(frame, "There is no window frame for the document."),
                                 QStringLiteral(".uno:JumpToTable"), QString(), 0, jump);
        });
        PropertyList descriptor;
        steps.step(120, [&] {
            descriptor.append(
                NewPropertyValue(QStringLiteral("FilterName"), QString::fromUtf8(CsvFilterName)));
        });
        steps.step(122, [&] {
            descriptor.append(NewPropertyValue(QStringLiteral("FilterOptions"),
                                               QString::fromUtf8(CsvFilterOptions)));
        });
        steps.step(124, [&] {
            descriptor.append(NewPropertyValue(QStringLiteral("SelectionOnly"), true));
        });
        // The export goes to the private folder, never beside the input file. An input
        // name without extension is still reported here, as it always was.
        const QString target = IntermediateCsvPath(exportFolder);
        steps.step(128, [&] {
            StripExtension(path);
            steps.setOutfile(FileUrl(target));
        });
        steps.step(130, [&] {
            // A failed store must not leave the previous sheet's text to be read again.
            QFile::remove(target);
            Document& doc = Need(document, noDocument);
            // The CSV filter writes the first sheet of a hidden document, whatever the
            // jump made active: bring this sheet to the front first.
            doc.moveByName(names[number - 1], 0);
            doc.storeToURL(FileUrl(target), descriptor);
        });
        QString sheetText;
        steps.step(132, [&] { sheetText = ReadCsvExport(target); });
        steps.step(134, [&] {
            if (!IsEmptySheetText(sheetText))
                text += sheetText;
        });
    }
    steps.step(140, [&] { Need(document, noDocument).close(); });
    return ExportOutcome{steps.failureCount(), steps.officeLost()};
}
