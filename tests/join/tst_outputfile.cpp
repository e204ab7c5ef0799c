// The file a result is stored in: its kind, who writes it and where, whether a result
// is worth storing, and placing it beside the output.
#include "common/PrivateFolder.h"
#include "join/JoinTypes.h"
#include "join/OutputFile.h"
#include "resultfile/XlsxFile.h"
#include "support/TestFiles.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>
#include <sys/stat.h>
#include <unistd.h>

Q_DECLARE_METATYPE(JoinExtent)
Q_DECLARE_METATYPE(JoinResult)

namespace {
// A finished join whose file was written, of so many cells in one sheet.
JoinResult Written(qint64 cells) {
    JoinResult result;
    result.fileWritten = true;
    result.extent.cellsWritten = cells;
    result.extent.sheetRows = {1};
    result.extent.sheetColumns = {1};
    return result;
}
// A group other than the process's own that it may give its files: any, for the
// superuser; else one of its other groups. The own group when there is none.
gid_t otherGroup() {
    if (::geteuid() == 0)
        return ::getegid() == 50 ? 100 : 50;
    QList<gid_t> groups(::getgroups(0, nullptr));
    ::getgroups(static_cast<int>(groups.size()), groups.data());
    for (const gid_t group : groups)
        if (group != ::getegid())
            return group;
    return ::getegid();
}
} // namespace

class TestOutputFile : public QObject {
    Q_OBJECT

private slots:
    // Who writes the output and where it is made first: the join writes a plain join's
    // .csv, .ods and .xlsx itself; keeping types, an .xls, and an .xlsx workbook of more
    // files than the process may keep open are the office's. Either way the result is
    // made in the private folder under the kind's extension.
    void whoWritesItAndWhere_data() {
        QTest::addColumn<QString>("file");
        QTest::addColumn<int>("mode");
        QTest::addColumn<bool>("keepTypes");
        QTest::addColumn<int>("files");
        QTest::addColumn<bool>("writtenByJoin");
        QTest::addColumn<int>("sheetNameLimit");
        QTest::addColumn<QString>("madeAs");
        const int sheet = int(JoinMode::OneSheet);
        const int workbook = int(JoinMode::Workbook);
        const int open = XlsxFile::sheetsWithinOpenFiles();
        QTest::newRow("csv sheet") << "r.csv" << sheet << false << 2 << true << 0 << "result.csv";
        QTest::newRow("csv sheet, typed")
            << "r.csv" << sheet << true << 2 << false << 0 << "result.csv";
        QTest::newRow("ods sheet") << "r.ods" << sheet << false << 2 << true << 0 << "result.ods";
        QTest::newRow("ods workbook")
            << "r.ODS" << workbook << false << 2 << true << 0 << "result.ods";
        QTest::newRow("ods workbook, typed")
            << "r.ods" << workbook << true << 2 << false << 0 << "result.ods";
        QTest::newRow("xlsx sheet")
            << "r.XLSX" << sheet << false << 2 << true << 31 << "result.xlsx";
        QTest::newRow("xlsx sheet of many files")
            << "r.xlsx" << sheet << false << open + 5 << true << 31 << "result.xlsx";
        QTest::newRow("xlsx workbook within open files")
            << "r.xlsx" << workbook << false << open - 1 << true << 31 << "result.xlsx";
        QTest::newRow("xlsx workbook past open files")
            << "r.xlsx" << workbook << false << open << false << 31 << "result.xlsx";
        QTest::newRow("xlsx sheet, typed")
            << "r.xlsx" << sheet << true << 2 << true << 31 << "result.xlsx";
        QTest::newRow("ods sheet, typed")
            << "r.ods" << sheet << true << 2 << true << 0 << "result.ods";
        QTest::newRow("xlsx workbook, typed")
            << "r.xlsx" << workbook << true << 2 << false << 31 << "result.xlsx";
        QTest::newRow("xls sheet") << "r.xls" << sheet << false << 2 << false << 31 << "result.xls";
        QTest::newRow("xls workbook")
            << "r.xls" << workbook << false << 2 << false << 31 << "result.xls";
    }
    void whoWritesItAndWhere() {
        QFETCH(QString, file);
        QFETCH(int, mode);
        QFETCH(bool, keepTypes);
        QFETCH(int, files);
        QFETCH(bool, writtenByJoin);
        QFETCH(int, sheetNameLimit);
        QFETCH(QString, madeAs);
        const std::optional<OutputFile> output = OutputFile::Named("/out/" + file);
        QVERIFY(output);
        QStringList paths;
        for (int i = 0; i < files; ++i)
            paths.append(QStringLiteral("/in/%1.ods").arg(i));
        const JoinRequest request{.paths = paths,
                                  .mode = JoinMode(mode),
                                  .options = {.keepTypes = keepTypes},
                                  .output = output};
        QCOMPARE(output->writtenByJoin(request), writtenByJoin);
        QCOMPARE(output->sheetNameLimit(), sheetNameLimit);
        QCOMPARE(output->privatePath(), PrivateFolder() + "/" + madeAs);
        QCOMPARE(output->holdsOneSheetOnly(), file.endsWith(".csv"));
    }

    void unknownKindIsNone() {
        QVERIFY(!OutputFile::Named("r.txt"));
        QVERIFY(!OutputFile::Named("ods"));
    }

    // Text inputs into a file the join writes need no office; a workbook or a result
    // the office stores does.
    void whenTheJoinNeedsTheOffice_data() {
        QTest::addColumn<QStringList>("inputs");
        QTest::addColumn<QString>("output"); // "": none, the document stays open
        QTest::addColumn<bool>("keepTypes");
        QTest::addColumn<bool>("needed");
        const QStringList text{"/in/a.csv", "/in/b.TSV", "/in/c.txt"};
        QTest::newRow("text into a written csv") << text << "r.csv" << false << false;
        QTest::newRow("text into a written ods") << text << "r.ods" << false << false;
        QTest::newRow("text kept typed") << text << "r.ods" << true << true;
        QTest::newRow("text into an xls") << text << "r.xls" << false << true;
        QTest::newRow("text into a document") << text << QString() << false << true;
        QTest::newRow("a workbook among them")
            << QStringList{"/in/a.csv", "/in/b.ods"} << "r.csv" << false << true;
    }
    void whenTheJoinNeedsTheOffice() {
        QFETCH(QStringList, inputs);
        QFETCH(QString, output);
        QFETCH(bool, keepTypes);
        QFETCH(bool, needed);
        const JoinRequest request{.paths = inputs,
                                  .options = {.keepTypes = keepTypes},
                                  .output = output.isEmpty() ? std::nullopt
                                                             : OutputFile::Named("/out/" + output)};
        QCOMPARE(JoinNeedsOffice(request), needed);
    }

    // An unfinished, empty or cut result is never stored: it would look complete.
    void worthStoring_data() {
        QTest::addColumn<QString>("file");
        QTest::addColumn<JoinResult>("result");
        QTest::addColumn<bool>("worth");
        QTest::addColumn<QString>("why");
        const JoinResult whole = Written(3);
        JoinResult stopped = whole;
        stopped.stopped = true;
        JoinResult lost = whole;
        lost.officeLost = true;
        JoinResult notWritten = whole;
        notWritten.fileWritten = false; // and no document
        const JoinResult empty = Written(0);
        JoinResult pastLastRow = whole;
        pastLastRow.extent.rowsLeftOut = 5;
        pastLastRow.extent.firstLoss = "row 3 of /in/a.ods";
        JoinResult pastLastColumn = whole;
        pastLastColumn.extent.rowsCut = 2;
        pastLastColumn.extent.firstLoss = "row 1 of /in/b.ods";
        JoinResult tall = whole;
        tall.extent.sheetRows = {70000};
        QTest::newRow("whole") << "r.ods" << whole << true << QString();
        QTest::newRow("stopped") << "r.ods" << stopped << false << QString();
        QTest::newRow("office lost") << "r.ods" << lost << false << QString();
        QTest::newRow("nothing made") << "r.ods" << notWritten << false << QString();
        QTest::newRow("no cell") << "r.csv" << empty << false
                                 << "no input contributed a cell; nothing was stored.";
        QTest::newRow("past the sheet's last row")
            << "r.ods" << pastLastRow << false
            << "the result does not fit a sheet: 5 rows past its last, from row 3 of /in/a.ods "
               "on; nothing was stored (a .csv result holds every row and cell)";
        QTest::newRow("past the sheet's last column")
            << "r.xlsx" << pastLastColumn << false
            << "the result does not fit a sheet: 2 rows past its last column, from row 1 of "
               "/in/b.ods on; nothing was stored (a .csv result holds every row and cell)";
        QTest::newRow("too tall for xls")
            << "r.xls" << tall << false
            << "A .xls file holds at most 65536 rows in a sheet: 4464 rows of the result would "
               "be lost. Nothing was stored; a .ods file holds it all.";
        QTest::newRow("xlsx holds it") << "r.xlsx" << tall << true << QString();
    }
    void worthStoring() {
        QFETCH(QString, file);
        QFETCH(JoinResult, result);
        QFETCH(bool, worth);
        QFETCH(QString, why);
        QString said = "not set";
        QCOMPARE(OutputFile::Named(file)->worthStoring(result, said), worth);
        QCOMPARE(said, why);
    }

    // Before anything is joined: a folder, a file that may not be replaced (a link that
    // leads nowhere too), a folder that cannot take the output.
    void checkedBeforeTheJoin_data() {
        QTest::addColumn<QString>("name"); // in the test's folder
        QTest::addColumn<bool>("replace");
        QTest::addColumn<bool>("folder");
        QTest::addColumn<bool>("unreplaceable");
        QTest::addColumn<QString>("problem"); // the start of it; "" for none
        QTest::newRow("new file") << "new.ods" << false << false << false << QString();
        QTest::newRow("existing file") << "old.ods" << false << false << true << QString();
        QTest::newRow("existing file, replaced")
            << "old.ods" << true << false << false << QString();
        QTest::newRow("link to nowhere") << "dangling.ods" << false << false << true << QString();
        QTest::newRow("a folder") << "sub.ods" << true << true << false << QString();
        QTest::newRow("missing folder")
            << "gone/new.ods" << false << false << false << "the folder ";
    }
    void checkedBeforeTheJoin() {
        QFETCH(QString, name);
        QFETCH(bool, replace);
        QFETCH(bool, folder);
        QFETCH(bool, unreplaceable);
        QFETCH(QString, problem);
        QTemporaryDir dir;
        TestFiles::write(dir.filePath("old.ods"), "old");
        QVERIFY(QFile::link(dir.filePath("nowhere"), dir.filePath("dangling.ods")));
        QVERIFY(QDir(dir.path()).mkdir("sub.ods"));
        const std::optional<OutputFile> output = OutputFile::Named(dir.filePath(name), replace);
        QVERIFY(output);
        QCOMPARE(output->isFolder(), folder);
        QCOMPARE(output->existsUnreplaceable(), unreplaceable);
        if (problem.isEmpty())
            QCOMPARE(output->folderProblem(), QString());
        else
            QVERIFY2(output->folderProblem().startsWith(problem),
                     qPrintable(output->folderProblem()));
    }

    // A file the join wrote is moved (or, from another file system, copied) beside the
    // output and renamed over it: an existing output is replaced whole, with a new
    // file's permissions, nothing is left beside it, and the private file goes. Where
    // it cannot be, the output stays as it was and the reason is the system's.
    void placingAWrittenResult_data() {
        QTest::addColumn<bool>("existing");
        QTest::addColumn<bool>("folderGone");
        QTest::addColumn<bool>("otherFileSystem"); // than the private folder's
        QTest::addColumn<bool>("placed");
        for (const bool other : {false, true}) {
            const char* where = other ? "another file system" : "the private folder's";
            QTest::addRow("new output on %s", where) << false << false << other << true;
            QTest::addRow("replacing the output on %s", where) << true << false << other << true;
            QTest::addRow("folder gone on %s", where) << false << true << other << false;
        }
    }
    void placingAWrittenResult() {
        QFETCH(bool, existing);
        QFETCH(bool, folderGone);
        QFETCH(bool, otherFileSystem);
        QFETCH(bool, placed);
        // /dev/shm is a memory file system, the private folder's is not.
        if (otherFileSystem && !QFileInfo(QStringLiteral("/dev/shm")).isWritable())
            QSKIP("no writable /dev/shm here");
        QTemporaryDir dir(otherFileSystem ? QStringLiteral("/dev/shm/placing-XXXXXX")
                                          : QDir::tempPath() + QStringLiteral("/placing-XXXXXX"));
        const QString folder = dir.filePath(folderGone ? "gone" : "");
        const QString path = QDir(folder).filePath("joined.csv");
        if (existing) {
            TestFiles::write(path, "old\n");
            QFile(path).setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ReadOther);
        }
        const std::optional<OutputFile> output = OutputFile::Named(path, true);
        TestFiles::write(output->privatePath(), "\"a\"\n\"b\"\n");
        QFile(output->privatePath()).setPermissions(QFile::ReadOwner | QFile::WriteOwner);
        QString why = "not set";
        QCOMPARE(output->place(
                     nullptr, [] { return false; }, why),
                 placed);
        QVERIFY(!QFile::exists(output->privatePath()));
        if (placed) {
            QCOMPARE(why, QString());
            QCOMPARE(TestFiles::read(path), QByteArray("\"a\"\n\"b\"\n"));
            // As a file made there: readable and writable as the umask allows.
            const mode_t mask = ::umask(0);
            ::umask(mask);
            struct stat placedFile {};
            QCOMPARE(::stat(QFile::encodeName(path).constData(), &placedFile), 0);
            QCOMPARE(placedFile.st_mode & 0777, 0666 & ~mask);
        } else {
            QCOMPARE(why, "the result could not be stored: No such file or directory");
        }
        QCOMPARE(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden),
                 placed ? QStringList{"joined.csv"} : QStringList{});
    }

    // The output takes the group a new file in its folder gets (a shared folder's, when
    // it passes its group on), whether the result was moved there or copied.
    void placedResultTakesTheFoldersGroup_data() {
        QTest::addColumn<bool>("otherFileSystem");
        QTest::newRow("moved") << false;
        QTest::newRow("copied") << true;
    }
    void placedResultTakesTheFoldersGroup() {
        QFETCH(bool, otherFileSystem);
        if (otherFileSystem && !QFileInfo(QStringLiteral("/dev/shm")).isWritable())
            QSKIP("no writable /dev/shm here");
        QTemporaryDir dir(otherFileSystem ? QStringLiteral("/dev/shm/group-XXXXXX")
                                          : QDir::tempPath() + QStringLiteral("/group-XXXXXX"));
        const QByteArray folder = QFile::encodeName(dir.path());
        // A group of the folder's that is not the process's own.
        const gid_t shared = otherGroup();
        if (shared == ::getegid() ||
            ::chown(folder.constData(), static_cast<uid_t>(-1), shared) != 0 ||
            ::chmod(folder.constData(), 02775) != 0)
            QSKIP("no second group to give the folder");
        const QString path = dir.filePath("joined.csv");
        const std::optional<OutputFile> output = OutputFile::Named(path, false);
        TestFiles::write(output->privatePath(), "\"a\"\n");
        QString why;
        QVERIFY2(output->place(
                     nullptr, [] { return false; }, why),
                 qPrintable(why));
        struct stat placed {};
        QCOMPARE(::stat(QFile::encodeName(path).constData(), &placed), 0);
        QCOMPARE(placed.st_gid, shared);
        QCOMPARE(TestFiles::read(path), QByteArray("\"a\"\n"));
    }

    // What is not the join's is never replaced: a file made at the output while the join
    // ran (without leave to replace one), or a file beside it named as a copy of the
    // join's once was.
    void placingKeepsOthersFiles_data() {
        QTest::addColumn<QString>("made"); // the other file's name, in the output's folder
        QTest::addColumn<bool>("placed");
        QTest::newRow("at the output meanwhile") << "joined.csv" << false;
        QTest::newRow("named as a copy beside it")
            << QStringLiteral(".orrindale-%1.part").arg(::getpid()) << true;
    }
    void placingKeepsOthersFiles() {
        QFETCH(QString, made);
        QFETCH(bool, placed);
        QTemporaryDir dir;
        const QString path = dir.filePath("joined.csv");
        const std::optional<OutputFile> output = OutputFile::Named(path, false);
        TestFiles::write(output->privatePath(), "\"a\"\n");
        TestFiles::write(dir.filePath(made), "theirs\n");
        QString why;
        QCOMPARE(output->place(
                     nullptr, [] { return false; }, why),
                 placed);
        QCOMPARE(TestFiles::read(dir.filePath(made)), QByteArray("theirs\n"));
        QStringList expected{made};
        if (placed)
            expected.append("joined.csv");
        else
            QCOMPARE(why, QStringLiteral("the result could not be stored: a file by that name was "
                                         "made by another program while the join ran (%1 was "
                                         "kept as it was)")
                              .arg(path));
        expected.sort();
        QCOMPARE(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden, QDir::Name), expected);
        QVERIFY(!QFile::exists(output->privatePath()));
    }

    // Asked to stop while it copies, nothing is placed and nothing is said: the caller
    // says why.
    void placingStoppedLeavesTheOutput() {
        QTemporaryDir dir;
        const QString path = dir.filePath("joined.csv");
        TestFiles::write(path, "old\n");
        const std::optional<OutputFile> output = OutputFile::Named(path, true);
        TestFiles::write(output->privatePath(), "new\n");
        QString why = "not set";
        QVERIFY(!output->place(
            nullptr, [] { return true; }, why));
        QCOMPARE(why, QString());
        QCOMPARE(TestFiles::read(path), QByteArray("old\n"));
        QCOMPARE(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden), QStringList{"joined.csv"});
        QVERIFY(!QFile::exists(output->privatePath()));
    }

    // What a kind would cut of the result, said with how much and that .ods holds it.
    void formatShortfall_data() {
        QTest::addColumn<QString>("file");
        QTest::addColumn<JoinExtent>("extent");
        QTest::addColumn<QString>("said");
        JoinExtent tall;
        tall.sheetRows = {70000, 10};
        JoinExtent wide;
        wide.sheetColumns = {300};
        JoinExtent longCells;
        longCells.longCells = {40000, 32767, 32768};
        QTest::newRow("xls rows") << "r.XLS" << tall
                                  << "A .xls file holds at most 65536 rows in a sheet: 4464 rows "
                                     "of the result would be lost.";
        QTest::newRow("xls columns") << "r.xls" << wide
                                     << "A .xls file holds at most 256 columns in a sheet: the "
                                        "result has 300, and the cells of 44 columns would be "
                                        "lost.";
        QTest::newRow("xlsx cells") << "r.xlsx" << longCells
                                    << "A .xlsx file holds at most 32767 characters in a cell: 2 "
                                       "cells of the result are longer, and 7234 characters "
                                       "would be lost.";
        QTest::newRow("xlsx holds the rows") << "r.xlsx" << tall << QString();
        QTest::newRow("ods holds all") << "r.ods" << longCells << QString();
        QTest::newRow("csv holds all") << "r.csv" << wide << QString();
    }
    void formatShortfall() {
        QFETCH(QString, file);
        QFETCH(JoinExtent, extent);
        QFETCH(QString, said);
        const std::optional<OutputFile> output = OutputFile::Named(file);
        QVERIFY(output);
        const QString shortfall = output->shortfall(extent);
        if (said.isEmpty())
            QCOMPARE(shortfall, QString());
        else
            QCOMPARE(shortfall, said + " Nothing was stored; a .ods file holds it all.");
    }
};

QTEST_GUILESS_MAIN(TestOutputFile)
#include "tst_outputfile.moc"
