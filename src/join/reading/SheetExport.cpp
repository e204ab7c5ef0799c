#include "reading/SheetExport.h"

#include "calc/Calc.h"
#include "common/CommonRoutines.h"
#include "common/ErrorReport.h"
#include "common/Errors.h"
#include "common/Logging.h"
#include "common/StopFlag.h"
#include "reading/CsvFilter.h"
#include "reading/CsvReader.h"
#include "reading/IntermediateFiles.h"
#include "reading/TextInput.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStorageInfo>
#include <cerrno>

namespace {
// A file that is gone or cannot be read is told in the system's words: the office's
// ("type detection failed") mislead.
void throwIfUnreadable(const QString& path) {
    const QString reason = UnreadableReason(path);
    if (!reason.isEmpty())
        throw UnusableInputError(QStringLiteral("%1 cannot be read: %2.").arg(path, reason),
                                 reason);
}

// The office unpacks what it opens, and writes what it exports, in the temporary
// folder that ours and the office's private folders live in. When that is short of
// room a load fails without a word and a store in words of no help ("Class:Abort"); a
// file's unpacked sheets and their export take a few times its size.
bool TemporaryFolderIsShort(const QString& path, qint64 written = 0) {
    constexpr qint64 Unpacked = 8;
    const QStorageInfo temporary(QDir::tempPath());
    return temporary.isValid() &&
           temporary.bytesAvailable() < Unpacked * QFileInfo(path).size() + written;
}

QString NoSpaceReason() {
    return SystemReason(ENOSPC);
}

void throwIfNoRoomToOpen(const QString& path) {
    if (TemporaryFolderIsShort(path))
        throw UnusableInputError(
            QStringLiteral("%1 could not be opened: %2 in the temporary folder %3.")
                .arg(path, NoSpaceReason(), QDir::tempPath()),
            NoSpaceReason());
}

template <typename Said>
void throwIfNoRoomToExport(const Said& said, const QString& path, qint64 written) {
    if (TemporaryFolderIsShort(path, written))
        throw UnusableInputError(said(OrrindaleError(QStringLiteral("%1 in the temporary folder %2")
                                                         .arg(NoSpaceReason(), QDir::tempPath()))),
                                 NoSpaceReason());
}

std::shared_ptr<Calc::Document> loadHidden(Calc::Desktop& desktop, const QString& path) {
    using namespace Calc;
    // The office opens an empty file as an empty document, without a word.
    const QFileInfo file(path);
    if (file.isFile() && file.size() == 0)
        throw UnusableInputError(QStringLiteral("%1 is empty: it holds no spreadsheet.").arg(path),
                                 QStringLiteral("empty"));
    // Read-only: a stale lock file of another office would otherwise stop a hidden load.
    PropertyList arguments{NewPropertyValue(QStringLiteral("Hidden"), true),
                           NewPropertyValue(QStringLiteral("ReadOnly"), true)};
    // A workbook under a text name is opened as what its bytes are, not as its name says.
    const QString filter = WorkbookFilterOfTextName(path);
    if (!filter.isEmpty())
        arguments.append(NewPropertyValue(QStringLiteral("FilterName"), filter));
    std::shared_ptr<Document> document;
    try {
        document =
            desktop.loadComponentFromURL(FileUrl(path), QStringLiteral("_blank"), 0, arguments);
    } catch (const UnusableInputError&) {
        throw; // its reason is plain already
    } catch (const OfficeAwayError&) {
        throw;
    } catch (const StopRequestedError&) {
        throw;
    } catch (const OrrindaleError&) {
        throwIfUnreadable(path);
        throwIfNoRoomToOpen(path);
        throw;
    }
    if (!document) {
        throwIfUnreadable(path);
        throwIfNoRoomToOpen(path);
        throw UnusableInputError(
            QStringLiteral("%1 is not a spreadsheet that the office can open.").arg(path),
            QStringLiteral("not a spreadsheet"));
    }
    return document;
}

// The office reads a damaged package as far as it can, without a word.
void reportDamage(StepRunner& steps, ReportStep step, Calc::Document& document,
                  const QString& path) {
    steps.step(step, [&] {
        if (!document.readWhole())
            throw OrrindaleError(
                QStringLiteral("%1 is damaged; the office recovered what it could.").arg(path));
    });
}
} // namespace

std::shared_ptr<Calc::Document> OpenInput(StepRunner& steps, ReportStep loadStep,
                                          ReportStep checkStep,
                                          const std::shared_ptr<Calc::Desktop>& desktop,
                                          const QString& path) {
    std::shared_ptr<Calc::Document> document;
    steps.step(loadStep, [&] { document = loadHidden(Calc::Need(desktop, Calc::NoOffice), path); });
    if (document)
        reportDamage(steps, checkStep, *document, path);
    return document;
}

// A text input's one sheet, as written: its rows are read when they are written, and
// whether it holds any is known only then.
static ExportOutcome TextExport(const TextInput& input, const InputSheets& asked) {
    ExportOutcome outcome;
    outcome.sheetNames = QStringList{input.sheetName};
    if (asked.chosen(outcome.sheetNames).isEmpty())
        return outcome;
    outcome.chosen.append(SheetText{input.sheetName, QString(), input.separator,
                                    std::make_shared<const TextInput>(input)});
    outcome.sheets = outcome.chosen;
    return outcome;
}

ExportOutcome SaveCalcToCSV(Calc::Office& office, Prompts& prompts, const IntermediateFiles& files,
                            const QString& path, const InputSheets& asked, const StopFlag* stop) {
    using namespace Calc;
    using namespace ExportSteps;
    StepRunner steps(prompts, Origin);
    ExportOutcome outcome;
    steps.setOutfile(QString());
    steps.setSubject(path);
    constexpr const char* noDocument = "There is no document: the input file was not opened.";
    const auto ended = [&] {
        if (outcome.incomplete) { // a file is joined whole or not at all
            outcome.sheets.clear();
            outcome.chosen.clear();
        }
        outcome.failedSteps = steps.failureCount();
        outcome.officeAway = steps.officeAway();
        outcome.stopped = outcome.stopped || steps.stopped();
        return outcome;
    };
    std::optional<TextInput> text;
    if (!steps.step(ExportSteps::LoadInput, [&] { text = ReadTextInput(path); }) || text) {
        if (text)
            outcome = TextExport(*text, asked);
        return ended();
    }

    std::shared_ptr<ServiceManager> serviceManager;
    std::shared_ptr<Desktop> desktop;
    std::shared_ptr<Document> document;
    std::shared_ptr<DispatchHelper> dispatcher;
    std::shared_ptr<Frame> frame;

    // A file's first failure is its one report: the steps that cannot run without
    // what it failed to give are skipped, not reported again.
    if (!steps.step(ReachOffice, [&] { serviceManager = office.serviceManager(); }) ||
        !steps.step(CreateDesktop,
                    [&] { desktop = Need(serviceManager, NoOffice).createDesktop(); }))
        return ended();
    document = OpenInput(steps, ExportSteps::LoadInput, CheckWholeInput, desktop, path);
    if (!document)
        return ended();
    steps.step(CreateDispatcher,
               [&] { dispatcher = Need(serviceManager, NoOffice).createDispatchHelper(); });
    steps.step(GetController, [&] { Need(document, noDocument).getCurrentController(); });
    steps.step(GetFrame, [&] { frame = Need(document, noDocument).getFrame(); });
    steps.step(CheckDocument, [&] { Need(document, noDocument); });
    // The sheet names are read before the loop: each sheet is moved to the front to be
    // exported, which changes the order of the rest.
    QStringList names;
    steps.step(ReadSheetNames, [&] { names = Need(document, noDocument).getElementNames(); });
    outcome.sheetNames = names;

    // Only the sheets asked for are exported.
    for (const int place : asked.chosen(names)) {
        const int number = place + 1;
        if (stop && stop->requested()) {
            outcome.stopped = true;
            break;
        }
        PropertyList jump;
        steps.step(JumpArguments, [&] {
            jump = {NewPropertyValue(QStringLiteral("Nr"), QVariant::fromValue<short>(number))};
        });
        steps.step(JumpToSheet, [&] {
            Need(dispatcher, NoOffice)
                .executeDispatch(Need(frame, "There is no window frame for the document."),
                                 QStringLiteral(".uno:JumpToTable"), QString(), 0, jump);
        });
        PropertyList descriptor;
        steps.step(FilterName, [&] {
            descriptor.append(
                NewPropertyValue(QStringLiteral("FilterName"), QString::fromUtf8(CsvFilterName)));
        });
        steps.step(FilterOptions, [&] {
            descriptor.append(NewPropertyValue(QStringLiteral("FilterOptions"),
                                               QString::fromUtf8(CsvFilterOptions)));
        });
        steps.step(SelectionOnly, [&] {
            descriptor.append(NewPropertyValue(QStringLiteral("SelectionOnly"), true));
        });
        // The export goes to the private folder, never beside the input file.
        const QString target = files.exportPath();
        steps.step(CheckInputName, [&] {
            StripExtension(path);
            steps.setOutfile(FileUrl(target));
        });
        const bool stored = steps.step(StoreSheet, [&] {
            // A failed store must not leave the previous sheet's text to be read again.
            QFile::remove(target);
            Document& doc = Need(document, noDocument);
            // The CSV filter writes the first sheet of a hidden document, whatever the
            // jump made active: bring this sheet to the front first.
            doc.moveByName(names[number - 1], 0);
            // Told of the input, not of the private file it is exported to.
            const auto said = [&](const OrrindaleError& e) {
                QString why = e.description();
                why.replace(FileUrl(target), QStringLiteral("a temporary file"));
                return QStringLiteral("The sheet \"%1\" of %2 could not be exported: %3")
                    .arg(names[number - 1], path, why);
            };
            try {
                doc.storeToURL(FileUrl(target), descriptor);
            } catch (const DiskFullError& e) {
                // The file cannot be joined: its plain reason is the system's.
                throw UnusableInputError(said(e), NoSpaceReason());
            } catch (const OfficeAwayError&) {
                throw;
            } catch (const StopRequestedError&) {
                throw;
            } catch (const OrrindaleError& e) {
                throwIfNoRoomToExport(said, path, QFileInfo(target).size());
                throw OrrindaleError(said(e));
            }
        });
        QString sheetText;
        // A file whose sheet could not be exported is not joined in part.
        if (!stored || !steps.step(ReadSheetText, [&] { sheetText = ReadCsvExport(target); }))
            outcome.incomplete = true;
        DeleteFileQuietly(target);
        outcome.chosen.append(SheetText{names[number - 1], sheetText});
        steps.step(KeepSheetText, [&] {
            if (!IsEmptySheetText(sheetText))
                outcome.sheets.append(SheetText{names[number - 1], sheetText});
        });
    }
    steps.step(CloseInput, [&] { Need(document, noDocument).close(); });
    return ended();
}
