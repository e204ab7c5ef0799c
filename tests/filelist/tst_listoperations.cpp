/*
 * Tests the list actions in ListOperations: adding files from a dialog, scanning a folder for
 * typed extensions, dropping paths, loading samples and clearing the list. ScriptedPrompts answers
 * each dialog from fields set beforehand (nextFileNames, nextText, nextFolder, nextYesNo). It
 * records the titles, filters, messages, questions, reports and opened URLs. initTestCase builds a
 * small tree and a program folder with Samples, and sends QSettings into the temporary folder.
 * cleanup puts the real folder listing back after tests that replace it.
 */
#include "common/AppSettings.h"
#include "common/Errors.h"
#include "common/ProgramFolder.h"
#include "filelist/AddFolder.h"
#include "filelist/FileListModel.h"
#include "filelist/ListOperations.h"
#include "support/ScriptedPrompts.h"
#include "support/TestFiles.h"

#include <QSettings>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

class TestListOperations : public QObject {
    Q_OBJECT
    QTemporaryDir m_dir;
    QString m_tree;

private slots:
    void initTestCase() {
        // Makes QStandardPaths use test locations for this run.
        QStandardPaths::setTestModeEnabled(true);
        // Settings of this program's own: test programs run side by side, and one that
        // clears the settings would change another's.
        QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope,
                           m_dir.filePath("settings"));
        // The tree holds a plain file, a "~$" file, a txt file, a subfolder B and a hidden folder
        // .h.
        m_tree = m_dir.filePath("tree");
        for (const char* file :
             {"tree/a.ods", "tree/~$a.ods", "tree/x.txt", "tree/B/b.ods", "tree/.h/h.ods"})
            TestFiles::write(m_dir.filePath(file), "x");
        for (const char* file : {"program/Samples/1 sales.ods", "program/Samples/2 stock.ods",
                                 "program/Samples/3 notes.txt"})
            TestFiles::write(m_dir.filePath(file), "x");
        // LoadSampleFiles reads the Samples folder inside the program folder set here.
        SetProgramFolder(m_dir.filePath("program"));
    }
    void cleanup() { SetFolderListing({}); }

    void addDialog_data() {
        QTest::addColumn<QStringList>("chosen");
        QTest::newRow("cancel") << QStringList{};
        QTest::newRow("one") << QStringList{"/data/a b.ods"};
        // Chosen files are added as given, in order, with the duplicate added twice.
        QTest::newRow("several, twice the same") << QStringList{"/d/z.ods", "/d/a.ods", "/d/z.ods"};
    }
    void addDialog() {
        QFETCH(QStringList, chosen);
        FileListModel list;
        list.AddEntry("/first.ods");
        ScriptedPrompts prompts;
        prompts.nextFileNames = chosen;
        AddFilesWithDialog(list, prompts);
        // Chosen paths go after the existing entry. Cancelling returns no names and adds nothing.
        QCOMPARE(list.paths(), QStringList{"/first.ods"} + chosen);
        QCOMPARE(prompts.lastTitle,
                 QStringLiteral("Add File(s) - Use Ctrl & Shift to select multiple files"));
        // Every spreadsheet the join opens first, Excel and CSV files too; then the Calc
        // ones and all files.
        QCOMPARE(prompts.lastFilters.size(), 3);
        // "*.xls " has a trailing space, so "*.xlsx" or "*.xlsm" in the filter cannot satisfy it.
        for (const char* pattern :
             {"*.ods", "*.xlsx", "*.xls ", "*.xlsm", "*.csv", "*.tsv", "*.txt", "*.fods"})
            QVERIFY2(prompts.lastFilters[0].contains(pattern), pattern);
        QVERIFY(prompts.lastFilters[1].startsWith("Calc Spreadsheets (*.ods;*.ots;*.sxc;*.stc)"));
        QVERIFY(prompts.lastFilters[2].startsWith("All Files"));
        QVERIFY(prompts.shown.isEmpty());
    }

    void folderScan_data() {
        QTest::addColumn<QString>("extension");
        QTest::addColumn<QString>("folder");
        QTest::addColumn<QStringList>("added"); // relative to the tree
        // Rows give the text typed, the folder relative to the temporary folder (empty when the
        // browser is cancelled), and the files expected relative to the tree.
        QTest::newRow("ods") << "ods"
                             << "tree" << QStringList{"a.ods", "B/b.ods"};
        QTest::newRow("every file") << "*"
                                    << "tree" << QStringList{"a.ods", "x.txt", "B/b.ods"};
        QTest::newRow("dot typed") << ".ods"
                                   << "tree" << QStringList{"a.ods", "B/b.ods"};
        QTest::newRow("several") << "ods, *.txt"
                                 << "tree" << QStringList{"a.ods", "x.txt", "B/b.ods"};
        QTest::newRow("cancelled prompt") << ""
                                          << "tree" << QStringList{};
        QTest::newRow("cancelled browser") << "ods"
                                           << "" << QStringList{};
    }
    void folderScan() {
        QFETCH(QString, extension);
        QFETCH(QString, folder);
        QFETCH(QStringList, added);
        // Stores a different value first, to show below that the prompt still offers "ods" and
        // that a cancelled prompt keeps the stored value.
        WriteSetting("Extension", "before");
        FileListModel list;
        ScriptedPrompts prompts;
        prompts.nextText = extension;
        prompts.nextFolder = folder.isEmpty() ? QString() : m_dir.filePath(folder);
        QList<int> pointers;
        // Records each value passed to the callback. A completed scan passes 11 then 0, while a
        // cancelled prompt or browser passes none.
        AddAllFilesInFolder(list, prompts, [&](int p) { pointers.append(p); });
        QStringList expected;
        for (const QString& name : added)
            expected.append(m_tree + "/" + name);
        // The "~$" file and the hidden folder's file are not added. Top-level files come before
        // B's.
        QCOMPARE(list.paths(), expected);
        QCOMPARE(prompts.lastInitialText, QStringLiteral("ods"));
        QCOMPARE(prompts.questions.first(),
                 QStringLiteral("Enter file extension to load:\r\r(* for all files, ods for all "
                                "ods files, xlsx csv for all xlsx and csv files, etc.)"));
        // The text typed is saved as the new "Extension" setting, except when the prompt was
        // cancelled.
        QCOMPARE(ReadSetting("Extension", ""),
                 extension.isEmpty() ? QStringLiteral("before") : extension);
        const bool scanned = !extension.isEmpty() && !folder.isEmpty();
        QCOMPARE(pointers, scanned ? (QList<int>{11, 0}) : QList<int>());
        QVERIFY(prompts.reports.isEmpty());
    }

    void folderScanReportsUnreadableFolderOnce() {
        SetFolderListing([this](const QString& folder) {
            // Only the subfolder B fails to list.
            if (folder == m_tree + "/B/")
                throw OrrindaleError("Permission denied");
            return DefaultFolderListing(folder);
        });
        FileListModel list;
        ScriptedPrompts prompts;
        prompts.nextText = "ods";
        prompts.nextFolder = m_tree;
        AddAllFilesInFolder(list, prompts, [](int) {});
        QCOMPARE(list.paths(), QStringList{m_tree + "/a.ods"});
        // The failing folder gives exactly one report, at step 114, and the top folder's file is
        // still added.
        QCOMPARE(prompts.reportLines(), QList<int>{114});
        QVERIFY(prompts.reports.first().contains("Form1.PushButton4_Click at line 114"));
    }

    void drop() {
        FileListModel list;
        ScriptedPrompts prompts;
        // A file dropped on its own is added even with a "~$" name. Dropped folders are expanded
        // to their files, including a hidden folder dropped directly.
        const QString lone = m_dir.filePath("tree/~$a.ods"); // dropped itself: added
        AddDroppedPaths(list, prompts, {lone, m_tree + "/B", m_dir.filePath("tree/.h")});
        QCOMPARE(list.paths(),
                 (QStringList{lone, m_tree + "/B/b.ods", m_dir.filePath("tree/.h/h.ods")}));
        QVERIFY(prompts.shown.isEmpty());
    }

    void dropOfAnUnreadableFolderSaysSo() {
        // Every listing fails, so the dropped folder adds nothing and gives a message naming it
        // instead of a report.
        SetFolderListing(
            [](const QString&) -> QFileInfoList { throw OrrindaleError("Permission denied"); });
        FileListModel list;
        ScriptedPrompts prompts;
        AddDroppedPaths(list, prompts, {m_tree});
        QCOMPARE(list.count(), 0);
        QCOMPARE(prompts.messages.size(), 1);
        QVERIFY(prompts.messages.first().contains(m_tree));
    }

    void samples_data() {
        QTest::addColumn<bool>("open");
        QTest::newRow("no") << false;
        QTest::newRow("yes") << true;
    }
    void samples() {
        QFETCH(bool, open);
        FileListModel list;
        ScriptedPrompts prompts;
        prompts.nextYesNo = open;
        LoadSampleFiles(list, prompts);
        // No duplicates are removed: each call adds the three samples again and asks again.
        LoadSampleFiles(list, prompts); // a second click adds them again
        const QString folder = m_dir.filePath("program/Samples/");
        const QStringList once{folder + "1 sales.ods", folder + "2 stock.ods",
                               folder + "3 notes.txt"};
        QCOMPARE(list.paths(), once + once);
        QCOMPARE(prompts.questions.size(), 2);
        QVERIFY(prompts.questions.first().startsWith(
            "Would you like this software to open the folder"));
        // The sample folder is opened once for each yes, as a local-file URL.
        QCOMPARE(prompts.openedUrls.size(), open ? 2 : 0);
        if (open)
            QCOMPARE(prompts.openedUrls.first(), QUrl::fromLocalFile(folder));
    }

    void samplesMissingStillAsks() {
        // With no Samples folder, nothing is added and nothing is reported, but the question is
        // still asked. The real folder is set back before the comparisons, so later tests find the
        // samples.
        SetProgramFolder(m_dir.filePath("nowhere"));
        FileListModel list;
        ScriptedPrompts prompts;
        LoadSampleFiles(list, prompts);
        SetProgramFolder(m_dir.filePath("program"));
        QCOMPARE(list.count(), 0);
        QCOMPARE(prompts.reportLines(), QList<int>{});
        QCOMPARE(prompts.questions.size(), 1);
    }

    void clear() {
        FileListModel list;
        list.AddEntry("a");
        ScriptedPrompts prompts;
        ClearList(list, prompts);
        QCOMPARE(list.count(), 0);
        // Clearing an already empty list reports nothing.
        ClearList(list, prompts);
        QVERIFY(prompts.reports.isEmpty());
    }
};

QTEST_GUILESS_MAIN(TestListOperations)
#include "tst_listoperations.moc"
