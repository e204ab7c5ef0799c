/*
 * Tests the folder walking in AddFolder. CollectSubfolders grows a list of folders breadth first,
 * and ListFolderFiles matches names against patterns. ListFolderEntries tells each entry's kind
 * and, when asked, whether it can be read. FolderTreeFiles walks a whole tree, with a filter and a
 * list of unreadable folders, and ExtensionsPattern turns typed extensions into a pattern. One
 * tree, built once in initTestCase, serves most tests. SetFolderListing replaces the function that
 * reads a folder, and StopFolderWalks/ResumeFolderWalks is global state; both must be put back so
 * later tests see real listings.
 */
#include "common/CommonRoutines.h"
#include "common/Errors.h"
#include "filelist/AddFolder.h"
#include "support/TestFiles.h"

#include <QDir>
#include <QTemporaryDir>
#include <QTest>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

class TestAddFolder : public QObject {
    Q_OBJECT
    QTemporaryDir m_dir;
    // The top "A" of the test tree, without a trailing slash.
    QString m_root;

    QString at(const QString& relative) const { return m_root + QLatin1Char('/') + relative; }
    // Strips m_root and one slash from each path. For example, m_root + "/B/" gives "B/", and the
    // root itself with its slash gives "".
    QStringList relative(const QStringList& paths) const {
        QStringList result;
        for (const QString& path : paths)
            result.append(path.mid(m_root.size() + 1));
        return result;
    }

private slots:
    void initTestCase() {
        // A tree A with B, C and B/D, listing order B before C, plus the awkward cases.
        m_root = m_dir.filePath("A");
        // The awkward cases are names starting "~$", a "~" inside a name, hidden files and a
        // hidden folder, an upper-case extension, a name without an extension, and a folder named
        // "what?". The expected lists below show which of them each walk keeps.
        for (const char* file : {"A/one.ods", "A/~$lock.ods", "A/budget~1.ods", "A/.hidden.ods",
                                 "A/notes.txt", "A/UPPER.ODS", "A/noext", "A/c/c.ods", "A/B/b.ods",
                                 "A/B/D/d.ods", "A/.secret/s.ods", "A/what?/q.ods"})
            TestFiles::write(m_dir.filePath(file), "x");
        // B/D/loop leads back to A. A walk that followed folder links would never end, and the
        // expected lists show that the link is not taken as a subfolder.
        QVERIFY(QFile::link(m_root, at("B/D/loop"))); // a link cycle back to the top
    }
    // Tests that replace the listing would otherwise leave it replaced. The empty function puts
    // the real folder reading back for the next test.
    void cleanup() { SetFolderListing({}); }

    void breadthFirstWalk() {
        // The root goes in with a trailing slash. Subfolders are appended to the same list, each
        // also ending in "/".
        QStringList folders{m_root + "/"};
        // Recursing, the direct children B, c and what? come before the grandchild B/D. The hidden
        // .secret folder and the loop link are never listed.
        CollectSubfolders(folders, true);
        // "?" is an ordinary character of a folder name.
        QCOMPARE(relative(folders), (QStringList{"", "B/", "c/", "what?/", "B/D/"}));
    }

    void oneLevelWithoutRecursion() {
        QStringList folders{m_root + "/"};
        // Without recursion, only the direct children are added.
        CollectSubfolders(folders, false);
        QCOMPARE(relative(folders), (QStringList{"", "B/", "c/", "what?/"}));
    }

    // Matching ignores case ("UPPER.ODS" matches "*.ods"). Hidden files and "~$" files are kept at
    // this level. UPPER.ODS sorts between one.ods and ~$lock.ods, so case does not decide the
    // order.
    void listFolderFiles_data() {
        QTest::addColumn<QString>("pattern");
        QTest::addColumn<QStringList>("names");
        QTest::newRow("ods any case")
            << "*.ods"
            << QStringList{".hidden.ods", "budget~1.ods", "one.ods", "UPPER.ODS", "~$lock.ods"};
        // "*.*" also matches "noext", which has no dot, so it means every file.
        QTest::newRow("every file")
            << "*.*" << QStringList{".hidden.ods", "budget~1.ods", "noext",     "notes.txt",
                                    "one.ods",     "UPPER.ODS",    "~$lock.ods"};
        // A doubled dot is matched literally, and no name has one.
        QTest::newRow("dot typed twice") << "*..ods" << QStringList{};
        QTest::newRow("txt") << "*.txt" << QStringList{"notes.txt"};
        // Patterns joined by ";" are each matched without regard to case, so "*.ODS" still finds
        // the lower-case names.
        QTest::newRow("several") << "*.txt;*.ODS"
                                 << QStringList{".hidden.ods", "budget~1.ods", "notes.txt",
                                                "one.ods",     "UPPER.ODS",    "~$lock.ods"};
    }
    void listFolderFiles() {
        QFETCH(QString, pattern);
        QFETCH(QStringList, names);
        QCOMPARE(ListFolderFiles(m_root, pattern), names);
    }

    // Whether each file can be read is told of every file, as looking at it alone tells
    // it, however many the folder holds (a large folder's files are looked at on two
    // threads): links to files, links to nothing, files without permissions, non-ASCII
    // names, files among other entries.
    void everyFileIsLookedAt_data() {
        // The 5000-file row is large enough to make the listing look at files on more than one
        // thread.
        QTest::addColumn<int>("files");
        QTest::newRow("a few files") << 12;
        QTest::newRow("more than one thread looks at") << 5000;
    }
    void everyFileIsLookedAt() {
        QFETCH(int, files);
        const QTemporaryDir dir;
        const QString folder = dir.path();
        for (int i = 0; i < files; ++i) {
            // Names are "Ł" for every seventh index, "f" otherwise, followed by a five-digit
            // zero-padded number, such as "f00042.csv".
            const QString name =
                QStringLiteral("%1%2.csv").arg(i % 7 == 0 ? "Ł" : "f").arg(i, 5, 10, QChar('0'));
            TestFiles::write(folder + "/" + name, "x\n");
            // Every fifth file loses all permissions, every 11th gets a link to it, every 13th a
            // dangling link, and every 17th a folder of the same name.
            if (i % 5 == 0)
                QFile::setPermissions(folder + "/" + name, QFileDevice::Permissions{});
            if (i % 11 == 0)
                QFile::link(folder + "/" + name, folder + "/link" + name);
            if (i % 13 == 0)
                QFile::link(folder + "/nowhere" + name, folder + "/dangling" + name);
            if (i % 17 == 0)
                QVERIFY(QDir().mkpath(folder + "/folder" + name));
        }
        // Passing true asks the listing to check whether each file can be read.
        const FolderEntries listed = ListFolderEntries(folder + "/", true);
        int looked = 0;
        for (const FolderEntry& entry : listed.entries) {
            // Only files are looked at; folders and dangling links are not.
            QCOMPARE(entry.looked, entry.file);
            if (!entry.file)
                continue;
            ++looked;
            // Each answer must equal what UnreadableReason gives for that file alone, however many
            // files the folder holds.
            QCOMPARE(entry.unreadable,
                     UnreadableReason(folder + "/" + entry.name, UnreadableCheck::ByMode));
        }
        // Links to files count as files, while dangling links and folders do not. The links come
        // from indices 0, 11, 22 and so on, (files + 10) / 11 of them. For 12 files that is
        // indices 0 and 11, so 12 + 2 = 14.
        QCOMPARE(looked, files + (files + 10) / 11);
    }

    // The listing tells each entry's kind and inode from one read of the folder, links
    // looked at for what they lead to; the listing tests set tells the same kinds.
    void listingTellsEachEntrysKind_data() {
        // This column switches between the system's listing and one set through SetFolderListing.
        QTest::addColumn<bool>("replaced"); // through a listing set by SetFolderListing
        QTest::newRow("the system's") << false;
        QTest::newRow("a listing set") << true;
    }
    void listingTellsEachEntrysKind() {
        QFETCH(bool, replaced);
        const QString folder = m_dir.filePath("kinds");
        QVERIFY(QDir().mkpath(folder + "/Folder"));
        TestFiles::write(folder + "/file.csv", "x");
        TestFiles::write(folder + "/b.csv", "x");
        QFile::link(folder + "/file.csv", folder + "/link-to-file");
        QFile::link(folder + "/Folder", folder + "/link-to-folder");
        QFile::link(folder + "/nowhere", folder + "/dangling");
        // The name is built from raw bytes and created with ::open, because going through QFile
        // would encode it.
        const QByteArray undecodable = QFile::encodeName(folder) + "/caf\xe9.csv";
        const int fd = ::open(undecodable.constData(), O_WRONLY | O_CREAT, 0600);
        QVERIFY(fd >= 0);
        ::close(fd);
        // With a listing set explicitly, entries come back with inode 0 (checked below).
        if (replaced)
            SetFolderListing(DefaultFolderListing);
        // Asked, the listing looks whether each file can be read, and only files.
        const FolderEntries listed = ListFolderEntries(folder + "/", true);
        ::unlink(undecodable.constData());
        QStringList kinds;
        for (const FolderEntry& entry : listed.entries) {
            // Every file here can be read, so each looked-at entry has an empty reason.
            QCOMPARE(entry.looked, entry.file);
            QCOMPARE(entry.unreadable, QString());
            // Builds strings such as "link-to-file:file,link" from the entry's flags.
            kinds.append(entry.name + ":" +
                         (entry.folder ? "folder"
                          : entry.file ? "file"
                                       : "-") +
                         (entry.link ? ",link" : ""));
            struct stat status = {};
            // lstat, not stat, so a link's own inode is the one compared.
            QCOMPARE(::lstat(QFile::encodeName(folder + "/" + entry.name).constData(), &status), 0);
            // The system's listing gives lstat's inode, while a listing set by SetFolderListing
            // gives 0.
            QCOMPARE(entry.inode, replaced ? quint64(0) : quint64(status.st_ino));
        }
        // A link to a file counts as a file, but a link to a folder is not a folder. The dangling
        // link is neither. The undecodable name is missing from the entries.
        QCOMPARE(kinds,
                 (QStringList{"b.csv:file", "dangling:-,link", "file.csv:file", "Folder:folder",
                              "link-to-file:file,link", "link-to-folder:-,link"}));
        // The name that cannot be decoded appears only in undecodable, as QFile::decodeName
        // renders its bytes.
        QCOMPARE(listed.undecodable, QStringList{QFile::decodeName(QByteArray("caf\xe9.csv"))});
    }

    // A tree's files, each folder listed once, through a filter that sees each entry.
    void treeFilesThroughAFilter() {
        QStringList seen;
        // The arguments are the root, the pattern, no unreadable list, a null fourth argument, and
        // a filter that gets the full path and the entry. The filter returns true to keep a file.
        const QStringList files = FolderTreeFiles(
            m_root, "*.ods", nullptr, nullptr, [&](const QString& path, const FolderEntry& entry) {
                seen.append(entry.name);
                return path.endsWith(entry.name) && entry.name != "one.ods";
            });
        // Files of the top folder come first, then those of the subfolders in breadth-first order.
        // ~$lock.ods and the .secret folder's file never appear.
        QCOMPARE(relative(files), (QStringList{".hidden.ods", "budget~1.ods", "UPPER.ODS",
                                               "B/b.ods", "c/c.ods", "what?/q.ods", "B/D/d.ods"}));
        // The filter saw just one entry more than it kept, one.ods. So the "~$" file and the
        // hidden folder were dropped before the filter ran, and each folder was listed once.
        QCOMPARE(seen.size(), files.size() + 1);
    }

    // Spaces, commas and semicolons all separate entries. A leading "." or "*." is dropped and
    // "*." put back. A lone "*" anywhere, or empty input, gives "*".
    void extensionsAsUsersTypeThem_data() {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("pattern");
        QTest::newRow("one") << "ods"
                             << "*.ods";
        QTest::newRow("with a dot") << ".ods"
                                    << "*.ods";
        QTest::newRow("as a wildcard") << "*.ods"
                                       << "*.ods";
        QTest::newRow("several") << "ods xlsx  csv"
                                 << "*.ods;*.xlsx;*.csv";
        QTest::newRow("commas and semicolons") << "ods,.xlsx; *.csv"
                                               << "*.ods;*.xlsx;*.csv";
        QTest::newRow("every file") << "*"
                                    << "*";
        QTest::newRow("every file among others") << "ods *"
                                                 << "*";
        QTest::newRow("nothing") << ""
                                 << "*";
    }
    void extensionsAsUsersTypeThem() {
        QFETCH(QString, typed);
        QFETCH(QString, pattern);
        QCOMPARE(ExtensionsPattern(typed), pattern);
    }

    // Without a filter, "~$lock.ods" is skipped while "budget~1.ods" and the hidden top-level file
    // stay. The hidden folder and the loop link are not walked.
    void treeFilesSkipTildeHiddenFoldersAndLinks() {
        QStringList unreadable;
        QCOMPARE(relative(FolderTreeFiles(m_root, "*.ods", &unreadable)),
                 (QStringList{".hidden.ods", "budget~1.ods", "one.ods", "UPPER.ODS", "B/b.ods",
                              "c/c.ods", "what?/q.ods", "B/D/d.ods"}));
        QVERIFY(unreadable.isEmpty());
    }

    void unreadableSubfolderIsSkippedNotTheRest() {
        // Only B/ fails to list; every other folder goes to the real listing.
        SetFolderListing([this](const QString& folder) {
            if (folder == at("B/"))
                throw OrrindaleError("Permission denied");
            return DefaultFolderListing(folder);
        });
        QStringList unreadable;
        // Both B/b.ods and B/D/d.ods are missing, since D is only found by listing B. The rest of
        // the tree is still walked.
        QCOMPARE(relative(FolderTreeFiles(m_root, "*.ods", &unreadable)),
                 (QStringList{".hidden.ods", "budget~1.ods", "one.ods", "UPPER.ODS", "c/c.ods",
                              "what?/q.ods"}));
        // The failing folder is reported with its trailing slash, and only once.
        QCOMPARE(unreadable, QStringList{at("B/")});
    }

    void stoppedWalkEndsAtOnce() {
        // Stopping is global, so walks return at once with nothing found beyond their input.
        StopFolderWalks();
        QStringList folders{m_root + "/"};
        CollectSubfolders(folders, true);
        const QStringList files = FolderTreeFiles(m_root, "*.ods");
        // Resuming comes before the comparisons, so a failed comparison cannot leave walks stopped
        // for later tests.
        ResumeFolderWalks();
        QCOMPARE(relative(folders), QStringList{""});
        QCOMPARE(files, QStringList());
        // After resuming, walks work again; "notes.txt" is the only txt file in the tree.
        QCOMPARE(FolderTreeFiles(m_root, "*.txt").size(), 1);
    }

    void missingFolderCannotBeListed() {
        // A missing folder throws rather than giving an empty list.
        QVERIFY_THROWS_EXCEPTION(OrrindaleError, ListFolderFiles(at("nope"), "*.*"));
    }
};

QTEST_GUILESS_MAIN(TestAddFolder)
#include "tst_addfolder.moc"
