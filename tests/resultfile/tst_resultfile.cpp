// The rows a one-sheet join keeps on disk, handed to a result file as they were
// written; and the result files' failures, told in the system's words.
#include "common/Errors.h"
#include "resultfile/ResultFile.h"
#include "writing/CsvResult.h"

#include <QDir>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

namespace {
// Keeps what a join hands a result file, to be compared.
class RecordedFile : public ResultFile {
public:
    QStringList sheets;
    QList<QStringList> rows;
    bool committed = false;
    void addSheet(const QString& name) override { sheets.append(name); }
    void addRow(const QStringList& cells) override { rows.append(cells); }
    void addEmptyRows(qint64 count) override {
        for (qint64 row = 0; row < count; ++row)
            rows.append(QStringList());
    }
    void commit() override { committed = true; }
};
} // namespace

class TestResultFile : public QObject {
    Q_OBJECT
    QTemporaryDir m_temp;

private slots:
    void rowsArriveAsWritten_data() {
        QTest::addColumn<QList<QStringList>>("rows");
        QTest::addColumn<int>("headerRows"); // rows written after the others, above them
        QTest::newRow("plain") << QList<QStringList>{{"a", "b"}, {"c"}} << 0;
        QTest::newRow("quotes, commas and line breaks inside texts")
            << QList<QStringList>{{"say \"hi\"", "a,b", "two\nlines"}, {"\"\"", ",\n,"}} << 0;
        QTest::newRow("empty cells and rows")
            << QList<QStringList>{{"", "x", ""}, {}, {"", ""}, {"y"}} << 0;
        QTest::newRow("a header above the rows")
            << QList<QStringList>{{"name", "note"}, {"1", "2"}, {"3"}} << 1;
        QTest::newRow("non-ASCII and long texts")
            << QList<QStringList>{{"Łódź 東京 €", QString(3 << 20, u'w')}} << 0;
    }
    void rowsArriveAsWritten() {
        QFETCH(QList<QStringList>, rows);
        QFETCH(int, headerRows);
        RecordedFile file;
        {
            CsvResult result(m_temp.filePath("rows.csv"));
            result.write(headerRows, CsvRows(rows.begin() + headerRows, rows.end()));
            if (headerRows > 0)
                result.write(0, CsvRows(rows.begin(), rows.begin() + headerRows));
            result.finishInto(file, "Sheet1");
        }
        QCOMPARE(file.sheets, QStringList{"Sheet1"});
        // A row of empty cells only is a row without cells.
        for (QStringList& row : rows)
            if (std::all_of(row.cbegin(), row.cend(), [](const QString& c) { return c.isEmpty(); }))
                row.clear();
        for (QStringList& row : file.rows)
            if (std::all_of(row.cbegin(), row.cend(), [](const QString& c) { return c.isEmpty(); }))
                row.clear();
        QCOMPARE(file.rows, rows);
        QVERIFY(file.committed);
        QVERIFY(!QFile::exists(m_temp.filePath("rows.csv")));
    }

    void failuresSayWhy_data() {
        QTest::addColumn<QString>("suffix");
        QTest::newRow("ods") << "ods";
        QTest::newRow("xlsx") << "xlsx";
    }
    void failuresSayWhy() {
        // A folder that is gone, and a full disk: the system's reason, and nothing left.
        QFETCH(QString, suffix);
        const QString work = m_temp.filePath("work-" + suffix);
        QDir().mkpath(work);
        try {
            auto file = MakeResultFile(*ResultFileFormatFor("r." + suffix),
                                       m_temp.filePath("gone/r." + suffix), work);
            file->addSheet("S");
            file->addRow({"a"});
            file->commit();
            QFAIL("a file in a folder that is gone was written");
        } catch (const OrrindaleError& e) {
            QVERIFY2(e.description().contains("No such file or directory") ||
                         e.description().contains("Can't open file") ||
                         e.description().contains("Error creating output xlsx file"),
                     qPrintable(e.description()));
        }
        const QString small = m_temp.filePath("small-" + suffix);
        QDir().mkpath(small);
        if (QProcess::execute("mount", {"-t", "tmpfs", "-o", "size=64k", "tmpfs", small}) != 0)
            QSKIP("no file system can be mounted here");
        QString said;
        try {
            auto file =
                MakeResultFile(*ResultFileFormatFor("r." + suffix), small + "/r." + suffix, small);
            file->addSheet("S");
            for (int row = 0; row < 20000; ++row)
                file->addRow({QString::number(row) + QString(40, u'x'), QString::number(row * 7)});
            file->commit();
        } catch (const OrrindaleError& e) {
            said = e.description();
        }
        QProcess::execute("umount", {"-l", small}); // a failed commit may keep a file open
        QVERIFY2(said.contains("No space left on device"), qPrintable(said));
    }
};

QTEST_GUILESS_MAIN(TestResultFile)
#include "tst_resultfile.moc"
