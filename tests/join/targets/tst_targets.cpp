// Each kind of result on its own, against the fake office: what it makes of the files
// handed to it, what each file gave, and what it does when it cannot store.
#include "common/ErrorReport.h"
#include "common/RunState.h"
#include "join/OutputFile.h"
#include "reading/CsvReader.h"
#include "reading/IntermediateFiles.h"
#include "resultfile/ResultFile.h"
#include "support/FakeOffice.h"
#include "support/ScriptedPrompts.h"
#include "support/TestFiles.h"
#include "targets/CsvFileDestination.h"
#include "targets/OfficeSheetDestination.h"
#include "targets/OfficeWorkbookDestination.h"
#include "targets/OneSheetTarget.h"
#include "targets/SheetFileDestination.h"
#include "targets/WorkbookFileDestination.h"
#include "targets/WorkbookTarget.h"
#include "writing/JoinExtent.h"
#include "writing/SheetLayout.h"

#include <QFileInfo>
#include <QTemporaryDir>
#include <QTest>

namespace {
// What a file gave the result, as the run reads it off the extent; or no room for it.
enum class Written { Cells, Nothing, PastLastSheet };
} // namespace
Q_DECLARE_METATYPE(Written)

namespace {
// What every target sees of a run: its steps and state, the layout and the extent.
struct RunStub {
    explicit RunStub(bool headerOnce = false) : layout(headerOnce, false) {}
    ScriptedPrompts prompts;
    RunState state;
    StepRunner steps{prompts, JoinSteps::Origin, &state};
    SheetLayout layout;
    JoinExtent extent;
    TargetContext context() {
        return {steps, state, layout, extent, [](int, double) {}};
    }
};

// A result in the office sees the (fake) office too.
struct DocumentRunStub : RunStub {
    using RunStub::RunStub;
    FakeOffice office;
};

// A result file sees the run's folder too.
struct FileRunStub : RunStub {
    using RunStub::RunStub;
    QTemporaryDir folder;
    IntermediateFiles files{folder.path()};
};

// A file as exported: one sheet of these rows, the one taken.
InputRead exported(const CsvRows& rows) {
    ExportOutcome outcome;
    const SheetText sheet{QStringLiteral("s"), rows.isEmpty() ? QString() : CsvText(rows)};
    if (!rows.isEmpty())
        outcome.sheets.append(sheet);
    outcome.chosen.append(sheet);
    return outcome;
}

// Hands file `index` to the target as the run does: what it gave, read off the extent.
Written write(JoinTarget& target, const JoinExtent& extent, int index, const QString& input,
              InputRead read) {
    const qint64 before = extent.contributions();
    target.blockSink(index, input);
    const QString sheetSource = input.left(input.lastIndexOf(u'.')) + QStringLiteral(".csv");
    if (!target.write(index, input, sheetSource, read))
        return Written::PastLastSheet;
    return extent.contributions() > before ? Written::Cells : Written::Nothing;
}

// Hands each file to the target as the run would, and ends it.
QList<Written> feed(JoinTarget& target, const JoinExtent& extent, const QList<CsvRows>& files) {
    QList<Written> written;
    if (!target.begin())
        return written;
    for (int index = 1; index <= files.size(); ++index)
        written.append(write(target, extent, index, QStringLiteral("/in/file%1.ods").arg(index),
                             exported(files[index - 1])));
    target.finish();
    return written;
}

// One sheet in a file the join writes itself, of the format its name says.
std::unique_ptr<JoinTarget> sheetFile(FileRunStub& run, const QString& path) {
    std::unique_ptr<SheetDestination> destination;
    if (const std::optional<ResultFileFormat> format = OutputFile::Named(path)->resultFileFormat())
        destination = std::make_unique<SheetFileDestination>(run.steps, run.files, path, *format,
                                                             run.layout.headerOnce(), nullptr);
    else
        destination = std::make_unique<CsvFileDestination>(run.steps, run.files, path);
    return std::make_unique<OneSheetTarget>(run.context(), std::move(destination));
}

// A workbook in a file the join writes itself, of the format its name says.
std::unique_ptr<JoinTarget> workbookFile(FileRunStub& run, const QString& path,
                                         int sheetNameLimit = 0) {
    return std::make_unique<WorkbookTarget>(
        run.context(),
        std::make_unique<WorkbookFileDestination>(run.steps, run.files, path,
                                                  *OutputFile::Named(path)->resultFileFormat()),
        sheetNameLimit);
}

// A workbook document in the (fake) office.
std::unique_ptr<JoinTarget> officeWorkbook(DocumentRunStub& run, int sheetNameLimit = 0,
                                           bool typed = false) {
    return std::make_unique<WorkbookTarget>(
        run.context(), std::make_unique<OfficeWorkbookDestination>(run.steps, run.office, typed),
        sheetNameLimit);
}

// A destination that keeps the rows it is given, for the one-sheet target's own rules:
// what it finishes, what it takes back, and when.
class KeptRows : public SheetDestination {
public:
    explicit KeptRows(bool keepsStopped) : SheetDestination(false), m_keepsStopped(keepsStopped) {}
    struct Rows : RowSink {
        void write(int firstRow, CsvRows block) override {
            rows.resize(std::max<qsizetype>(rows.size(), firstRow + block.size()));
            for (qsizetype row = 0; row < block.size(); ++row)
                rows[firstRow + row] = block[row];
        }
        void dropRowsFrom(int firstRow) override {
            rows.resize(std::min<qsizetype>(rows.size(), firstRow));
        }
        CsvRows rows;
    };
    bool begin() override { return true; }
    RowSink* textRows() override { return &kept; }
    TypedSink* typedRows() override { return nullptr; }
    Calc::Sheet::Limits limits() const override { return {100, 10, 1}; }
    bool failed() const override { return failing; }
    bool keepsStoppedRows() const override { return m_keepsStopped; }
    void finish() override { ++finished; }

    Rows kept;
    bool failing = false;
    int finished = 0;

private:
    const bool m_keepsStopped;
};

// One sheet of a new document in the (fake) office.
std::unique_ptr<JoinTarget> officeSheet(DocumentRunStub& run, bool typed = false) {
    return std::make_unique<OneSheetTarget>(
        run.context(), std::make_unique<OfficeSheetDestination>(run.steps, run.office, typed));
}

const FakeOffice::FakeDocument& resultOf(const FakeOffice& office) {
    for (const auto& document : office.documents)
        if (document->url == QStringLiteral("private:factory/scalc"))
            return *document;
    qFatal("no result document");
}
} // namespace

class TestTargets : public QObject {
    Q_OBJECT

private slots:
    void oneSheetRowsGoBelowEachOther_data() {
        QTest::addColumn<bool>("intoFile");
        QTest::addColumn<bool>("headerOnce");
        QTest::addColumn<QList<CsvRows>>("files");
        QTest::addColumn<CsvRows>("rows");
        QTest::addColumn<QList<Written>>("written");
        const QList<CsvRows> two{{{"a", "1"}}, {{"b", "2"}, {"c"}}};
        const QList<CsvRows> emptyBetween{{{"a"}}, {}, {{"b"}}};
        const QList<CsvRows> headed{{{"k", "v"}, {"a", "1"}}, {{"v", "k"}, {"2", "b"}}};
        for (const bool intoFile : {false, true}) {
            const char* kind = intoFile ? "csv file" : "office sheet";
            QTest::addRow("%s: two files", kind)
                << intoFile << false << two << CsvRows{{"a", "1"}, {"b", "2"}, {"c"}}
                << QList<Written>{Written::Cells, Written::Cells};
            QTest::addRow("%s: an empty file gives nothing", kind)
                << intoFile << false << emptyBetween << CsvRows{{"a"}, {"b"}}
                << QList<Written>{Written::Cells, Written::Nothing, Written::Cells};
            QTest::addRow("%s: one header", kind)
                << intoFile << true << headed << CsvRows{{"k", "v"}, {"a", "1"}, {"b", "2"}}
                << QList<Written>{Written::Cells, Written::Cells};
            // A file of its header only gives the result its columns: it is joined, and
            // one whose header holds nothing is not.
            QTest::addRow("%s: one header, a file of its header only", kind)
                << intoFile << true
                << QList<CsvRows>{{{"k", "v"}, {"a", "1"}}, {{"k", "w"}}, {{"", ""}}}
                << CsvRows{{"k", "v", "w"}, {"a", "1"}}
                << QList<Written>{Written::Cells, Written::Cells, Written::Nothing};
        }
    }
    void oneSheetRowsGoBelowEachOther() {
        QFETCH(bool, intoFile);
        QFETCH(bool, headerOnce);
        QFETCH(QList<CsvRows>, files);
        QFETCH(CsvRows, rows);
        QFETCH(QList<Written>, written);
        std::unique_ptr<JoinTarget> target;
        std::unique_ptr<FileRunStub> fileRun;
        std::unique_ptr<DocumentRunStub> documentRun;
        QString path;
        if (intoFile) {
            fileRun = std::make_unique<FileRunStub>(headerOnce);
            path = fileRun->folder.path() + QStringLiteral("/result.csv");
            target = sheetFile(*fileRun, path);
        } else {
            documentRun = std::make_unique<DocumentRunStub>(headerOnce);
            target = officeSheet(*documentRun);
        }
        const RunStub& run = intoFile ? static_cast<RunStub&>(*fileRun) : *documentRun;
        QCOMPARE(feed(*target, run.extent, files), written);
        QVERIFY(run.prompts.reports.isEmpty());
        if (intoFile) {
            QVERIFY(target->fileWritten());
            QVERIFY(!target->document());
            CsvRows stored = SplitRowsAndCells(QString::fromUtf8(TestFiles::read(path)));
            stored.removeLast(); // the last line end
            for (QStringList& row : stored)
                while (!row.isEmpty() && row.last().isEmpty())
                    row.removeLast(); // every row is as wide as the widest
            QCOMPARE(stored, rows);
        } else {
            QVERIFY(!target->fileWritten());
            QVERIFY(target->document() && target->document()->get());
            // The rows stand in the new document's only sheet.
            const auto& result = resultOf(documentRun->office);
            QCOMPARE(result.sheets.size(), 1);
            QCOMPARE(result.sheets.first().rows, rows);
        }
    }

    // The one-sheet target finishes its destination only when the join is whole and
    // nothing failed; a stop takes back the file it stopped in from a destination whose
    // rows stay, and leaves the rest to the destination.
    void oneSheetTargetFinishesItsDestination_data() {
        QTest::addColumn<bool>("keepsStopped");
        QTest::addColumn<bool>("stopped");
        QTest::addColumn<bool>("failing");
        QTest::addColumn<CsvRows>("rows");
        QTest::addColumn<int>("finished");
        const CsvRows whole{{"k", "v"}, {"a", "1"}, {"b", "2"}};
        QTest::newRow("whole") << false << false << false << whole << 1;
        QTest::newRow("whole, rows kept after a stop") << true << false << false << whole << 1;
        QTest::newRow("stopped: the first file stays, under its header")
            << true << true << false << CsvRows{{"k", "v"}, {"a", "1"}} << 0;
        QTest::newRow("stopped: nothing is kept, no header is added")
            << false << true << false << CsvRows{} << 0;
        QTest::newRow("failed: nothing more is written")
            << false << false << true << CsvRows{} << 0;
    }
    void oneSheetTargetFinishesItsDestination() {
        QFETCH(bool, keepsStopped);
        QFETCH(bool, stopped);
        QFETCH(bool, failing);
        QFETCH(CsvRows, rows);
        QFETCH(int, finished);
        RunStub run(true);
        auto owned = std::make_unique<KeptRows>(keepsStopped);
        KeptRows& destination = *owned;
        OneSheetTarget target(run.context(), std::move(owned));
        QVERIFY(target.begin());
        QCOMPARE(write(target, run.extent, 1, "/in/a.ods", exported({{"k", "v"}, {"a", "1"}})),
                 Written::Cells);
        write(target, run.extent, 2, "/in/b.ods", exported({{"v", "k"}, {"2", "b"}}));
        if (stopped) {
            run.state.stop();
            target.abandon(2);
        }
        destination.failing = failing;
        target.finish();
        QCOMPARE(destination.kept.rows, rows);
        QCOMPARE(destination.finished, finished);
    }

    // Every target asks the run how far it may finish: a stopped join's document keeps
    // the rows read so far whole, under their header, and a stopped join's file is not
    // written at all, as nothing of it will be stored.
    void finishesAsFarAsTheRunSays_data() {
        QTest::addColumn<bool>("intoFile");
        QTest::addColumn<bool>("stopped");
        QTest::addColumn<CsvRows>("rows"); // none: no file written
        const CsvRows whole{{"k", "v"}, {"a", "1"}, {"b", "2"}};
        QTest::newRow("office sheet, to its end") << false << false << whole;
        QTest::newRow("office sheet, stopped") << false << true << whole;
        QTest::newRow("csv file, to its end") << true << false << whole;
        QTest::newRow("csv file, stopped") << true << true << CsvRows{};
    }
    void finishesAsFarAsTheRunSays() {
        QFETCH(bool, intoFile);
        QFETCH(bool, stopped);
        QFETCH(CsvRows, rows);
        const QList<CsvRows> files{{{"k", "v"}, {"a", "1"}}, {{"v", "k"}, {"2", "b"}}};
        std::unique_ptr<JoinTarget> target;
        std::unique_ptr<FileRunStub> fileRun;
        std::unique_ptr<DocumentRunStub> documentRun;
        QString path;
        if (intoFile) {
            fileRun = std::make_unique<FileRunStub>(true);
            path = fileRun->folder.path() + QStringLiteral("/result.csv");
            target = sheetFile(*fileRun, path);
        } else {
            documentRun = std::make_unique<DocumentRunStub>(true);
            target = officeSheet(*documentRun);
        }
        RunStub& run = intoFile ? static_cast<RunStub&>(*fileRun) : *documentRun;
        QVERIFY(target->begin());
        for (int index = 1; index <= files.size(); ++index)
            write(*target, run.extent, index, QStringLiteral("/in/file%1.ods").arg(index),
                  exported(files[index - 1]));
        if (stopped)
            run.state.stop();
        target->finish();
        QVERIFY(run.prompts.reports.isEmpty());
        if (intoFile) {
            QCOMPARE(target->fileWritten(), !rows.isEmpty());
            QCOMPARE(QFile::exists(path), !rows.isEmpty());
            return;
        }
        QCOMPARE(resultOf(documentRun->office).sheets.first().rows, rows);
    }

    // A file that cannot be written ends the join: nothing is stored, and the target
    // says so once.
    void resultFileThatCannotBeWrittenStoresNothing_data() {
        QTest::addColumn<QString>("suffix");
        QTest::addColumn<bool>("workbook");
        QTest::newRow("csv") << "csv" << false;
        QTest::newRow("ods sheet") << "ods" << false;
        QTest::newRow("xlsx workbook") << "xlsx" << true;
    }
    void resultFileThatCannotBeWrittenStoresNothing() {
        QFETCH(QString, suffix);
        QFETCH(bool, workbook);
        FileRunStub run;
        run.files = IntermediateFiles(run.folder.path() + QStringLiteral("/gone"));
        const QString path = run.folder.path() + QStringLiteral("/gone/result.") + suffix;
        std::unique_ptr<JoinTarget> target;
        if (workbook)
            target = workbookFile(run, path);
        else
            target = sheetFile(run, path);
        const bool begun = target->begin();
        if (begun) {
            write(*target, run.extent, 1, "/in/a.ods", exported({{"a"}}));
            target->finish();
        }
        QVERIFY(!target->fileWritten());
        QVERIFY(!QFile::exists(path));
        QCOMPARE(run.prompts.reports.size(), 1); // said once, not once a row or a file
        QVERIFY(!QFileInfo::exists(run.folder.path() + "/gone"));
    }

    // Characters the file's format cannot hold are left out, and told once for the file
    // when it is written, whichever way its rows went: into the file as they came, kept
    // on disk below a header, or a sheet per input.
    void leftOutCharactersAreToldOnce_data() {
        QTest::addColumn<QString>("suffix");
        QTest::addColumn<bool>("workbook");
        QTest::addColumn<bool>("headerOnce");
        QTest::addColumn<int>("line");
        QTest::addColumn<QString>("said");
        const QString sheetRow2 =
            QStringLiteral("the first (U+0000) in row 2 of the sheet \"Sheet1\".");
        QTest::newRow("ods sheet")
            << "ods" << false << false << JoinSteps::OneSheetWriteRows.number
            << "3 characters that an .ods file cannot hold were left out, " + sheetRow2;
        QTest::newRow("xlsx sheet below one header")
            << "xlsx" << false << true << JoinSteps::OneSheetWriteRows.number
            << "3 characters that an .xlsx file cannot hold were left out, " + sheetRow2;
        QTest::newRow("xlsx workbook")
            << "xlsx" << true << false << JoinSteps::WorkbookWriteRows.number
            << "3 characters that an .xlsx file cannot hold were left out, the first (U+0000) in "
               "row 2 of the sheet \"file1csv\".";
    }
    void leftOutCharactersAreToldOnce() {
        QFETCH(QString, suffix);
        QFETCH(bool, workbook);
        QFETCH(bool, headerOnce);
        QFETCH(int, line);
        QFETCH(QString, said);
        FileRunStub run(headerOnce);
        const QString path = run.folder.path() + QStringLiteral("/result.") + suffix;
        std::unique_ptr<JoinTarget> target;
        if (workbook)
            target = workbookFile(run, path);
        else
            target = sheetFile(run, path);
        const QString nul(QChar(0));
        feed(*target, run.extent, {{{"k"}, {"a" + nul + "b", "\uFFFF"}}, {{"k"}, {"c\u0001"}}});
        QVERIFY(target->fileWritten());
        QVERIFY(QFile::exists(path));
        QCOMPARE(run.prompts.reportLines(), QList<int>{line});
        QVERIFY2(run.prompts.reports.first().startsWith(said + "\r\n"),
                 qPrintable(run.prompts.reports.first()));
    }

    void workbookSheetPerFile_data() {
        QTest::addColumn<bool>("intoFile");
        QTest::newRow("document") << false;
        QTest::newRow("ods file") << true;
    }
    void workbookSheetPerFile() {
        QFETCH(bool, intoFile);
        std::unique_ptr<JoinTarget> target;
        std::unique_ptr<FileRunStub> fileRun;
        std::unique_ptr<DocumentRunStub> documentRun;
        QString path;
        if (intoFile) {
            fileRun = std::make_unique<FileRunStub>();
            path = fileRun->folder.path() + QStringLiteral("/result.ods");
            target = workbookFile(*fileRun, path, 6);
        } else {
            documentRun = std::make_unique<DocumentRunStub>();
            target = officeWorkbook(*documentRun, 6);
        }
        const RunStub& run = intoFile ? static_cast<RunStub&>(*fileRun) : *documentRun;
        const QList<Written> written = feed(*target, run.extent, {{{"a"}}, {}, {{"c", "3"}}});
        // An empty file's sheet is made all the same; it gives the result nothing.
        QCOMPARE(written, (QList<Written>{Written::Cells, Written::Nothing, Written::Cells}));
        // Names cut to the format's limit, and told.
        const QList<ShortenedSheet> shortened = target->shortenedSheets();
        QCOMPARE(shortened.size(), 3);
        QCOMPARE(shortened.first().name, QStringLiteral("file1c"));
        QCOMPARE(run.extent.sheetRows, (QList<int>{1, 0, 1}));
        if (intoFile) {
            QVERIFY(target->fileWritten());
            QVERIFY(QFile::exists(path));
            return;
        }
        const auto& result = resultOf(documentRun->office);
        QStringList names;
        for (const auto& sheet : result.sheets)
            names.append(sheet.name);
        QCOMPARE(names, (QStringList{"file1c", "file2c", "file3c"})); // defaults removed
        QCOMPARE(result.sheets[2].rows, (CsvRows{{"c", "3"}}));
    }

    // Past the workbook's last sheet a file gives nothing, and the files left out are
    // told once, when the join ends.
    void workbookPastItsLastSheet() {
        DocumentRunStub run;
        run.office.sheetLimits.sheets = 2;
        const QList<Written> written =
            feed(*officeWorkbook(run), run.extent, {{{"a"}}, {{"b"}}, {{"c"}}, {{"d"}}});
        QCOMPARE(written, (QList<Written>{Written::Cells, Written::Cells, Written::PastLastSheet,
                                          Written::PastLastSheet}));
        QCOMPARE(run.prompts.reportLines(), QList<int>{JoinSteps::WorkbookInsertSheet.number});
        QVERIFY(run.prompts.reports.first().contains("the 2 files from /in/file3.ods on"));
    }

    // Keeping types, the office copies a file's last sheet into the file's sheet; a text
    // input, which no office holds, is written cell by cell. Both count for the extent.
    void typedWorkbookCopiesEachLastSheet() {
        DocumentRunStub run;
        run.office.addFile("/in/a.ods", {{"first", {{"x"}}}, {"last", {{"1", "2"}, {"3"}}}});
        const std::unique_ptr<JoinTarget> workbook = officeWorkbook(run, 0, true);
        JoinTarget& target = *workbook;
        QCOMPARE(target.reading().typed, true);
        QVERIFY(target.begin());
        TypedReadOutcome copied;
        Calc::SheetContent counted;
        counted.cells = 3;
        counted.rows = 2;
        counted.columns = 2;
        copied.sheets.append(TypedSheet{"last", {}, counted});
        QCOMPARE(write(target, run.extent, 1, "/in/a.ods", copied), Written::Cells);
        TypedReadOutcome text;
        text.textInput = true;
        text.sheets.append(TypedSheet{"b", Calc::TypedCells{{{4.0, "t"}}, {}, {}, {}}, {}});
        QCOMPARE(write(target, run.extent, 2, "/in/b.csv", text), Written::Cells);
        target.finish();
        const auto& result = resultOf(run.office);
        QCOMPARE(result.sheets.size(), 2);
        QCOMPARE(result.sheets[0].name, QStringLiteral("acsv"));
        QCOMPARE(result.sheets[0].rows, (CsvRows{{"1", "2"}, {"3"}}));
        QCOMPARE(result.sheets[1].rows, (CsvRows{{"4", "t"}}));
        QCOMPARE(run.extent.cellsWritten, 5);
        QVERIFY(run.prompts.reports.isEmpty());
    }

    void typedRowsKeepTheirValuesAndFormats() {
        DocumentRunStub run;
        const std::unique_ptr<JoinTarget> typed = officeSheet(run, true);
        JoinTarget& target = *typed;
        QVERIFY(target.begin());
        // Read here: the blocks come as the sheet is read; from a reader: whole sheets.
        // What each file gave is read off the extent, from before its blocks came.
        const qint64 before = run.extent.contributions();
        const TypedBlockSink sink = target.blockSink(1, "/in/a.ods");
        Calc::TypedCells block;
        block.rows = {{1.5, "x"}};
        block.formats = {Calc::NumberFormatRange{0, 0, 0, 0, "0.00", "en", "US", ""}};
        sink("s", block, 0, 2);
        InputRead empty{TypedReadOutcome{}};
        QVERIFY(target.write(1, "/in/a.ods", "/in/a.csv", empty));
        QVERIFY(run.extent.contributions() > before);
        TypedReadOutcome fromReader;
        fromReader.sheets.append(TypedSheet{"t", Calc::TypedCells{{{"y"}}, {}, {}, {}}, {}});
        QCOMPARE(write(target, run.extent, 2, "/in/b.ods", fromReader), Written::Cells);
        QCOMPARE(write(target, run.extent, 3, "/in/c.ods", TypedReadOutcome{}), Written::Nothing);
        target.finish();
        const auto& result = resultOf(run.office);
        QCOMPARE(result.sheets.first().rows, (CsvRows{{"1.5", "x"}, {"y"}}));
        QCOMPARE(result.formats.value(result.sheets.first().name).size(), 1);
        QVERIFY(!result.undoEnabled); // given back when the run hands the document over
        target.document()->handOver(false);
        QVERIFY(result.undoEnabled);
    }
};

QTEST_GUILESS_MAIN(TestTargets)
#include "tst_targets.moc"
