// The rows a one-sheet join keeps on disk, handed to a result file as they were
// written; the result files' failures, told in the system's words; and the texts of
// the files as other readers read them back: Gnumeric, openpyxl, LibreOffice, and
// Python's XML parser, which refuses what is not well-formed.
#include "common/Errors.h"
#include "join/OutputFile.h"
#include "resultfile/ResultFile.h"
#include "support/TestFiles.h"
#include "writing/CsvResult.h"

#include <QDir>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QTest>
#include <QUrl>
#include <optional>
#include <stdexcept>

namespace {
// Prints, as JSON, what another reader made of a file: "xml" the XML files of a zip
// package that are not well-formed; "openpyxl" an .xlsx file's sheets and rows; "csv" the
// sheets of a folder of CSV files another reader stored, in the order of their names.
// A row's empty cells at its end and a sheet's empty rows at its end are left out.
constexpr char ReadBackScript[] = R"(
import csv, json, os, sys, zipfile
import xml.etree.ElementTree as ET
mode, path = sys.argv[1], sys.argv[2]
def trimmed(rows):
    rows = [["" if v is None else str(v) for v in row] for row in rows]
    for row in rows:
        while row and row[-1] == "":
            row.pop()
    while rows and not rows[-1]:
        rows.pop()
    return rows
out = []
if mode == "xml":
    with zipfile.ZipFile(path) as package:
        for name in package.namelist():
            if name.endswith((".xml", ".rels")):
                try:
                    ET.fromstring(package.read(name))
                except ET.ParseError as e:
                    out.append(name + ": " + str(e))
elif mode == "openpyxl":
    import openpyxl
    for sheet in openpyxl.load_workbook(path).worksheets:
        out.append({"name": sheet.title, "rows": trimmed(sheet.iter_rows(values_only=True))})
else:
    for name in sorted(os.listdir(path)):
        with open(os.path.join(path, name), newline="", encoding="utf-8") as text:
            out.append({"name": name[:-len(".csv")], "rows": trimmed(csv.reader(text))})
print(json.dumps(out))
)";

// Where a reader is missing, the test fails saying so: the readers are among the
// packages scripts/install-deps.sh installs.
QString readerFailed(const QString& reader, QProcess& process) {
    return QStringLiteral("%1 failed (%2): %3")
        .arg(reader, process.errorString(), process.readAllStandardError());
}

// A file's sheets as another reader read them, or why it could not.
struct ReadBack {
    QString error;
    QStringList names;
    QList<CsvRows> sheets;
};

QJsonArray runPython(const QString& mode, const QString& path, QString& error) {
    QProcess python;
    python.start(QStringLiteral("/usr/bin/python3"), {"-c", ReadBackScript, mode, path});
    if (!python.waitForFinished(120000) || python.exitCode() != 0) {
        error = readerFailed("python3 " + mode, python);
        return {};
    }
    return QJsonDocument::fromJson(python.readAllStandardOutput()).array();
}

ReadBack readBack(const QString& mode, const QString& path) {
    ReadBack read;
    for (const QJsonValue sheet : runPython(mode, path, read.error)) {
        read.names.append(sheet[QStringLiteral("name")].toString());
        CsvRows rows;
        for (const QJsonValue row : sheet[QStringLiteral("rows")].toArray()) {
            rows.append(QStringList());
            for (const QJsonValue cell : row.toArray())
                rows.last().append(cell.toString());
        }
        read.sheets.append(rows);
    }
    return read;
}

// The XML files of a package that Python's XML parser refuses, with its reasons.
// The content.xml of an .ods file, as Python's zipfile reads it.
QByteArray odsContent(const QString& path) {
    QProcess python;
    python.start("python3", {"-c",
                             "import sys, zipfile; sys.stdout.buffer.write("
                             "zipfile.ZipFile(sys.argv[1]).read('content.xml'))",
                             path});
    python.waitForFinished(60000);
    return python.readAllStandardOutput();
}

QStringList notWellFormed(const QString& path) {
    QString error;
    QStringList refused;
    for (const QJsonValue member : runPython(QStringLiteral("xml"), path, error))
        refused.append(member.toString());
    if (!error.isEmpty())
        refused.append(error);
    return refused;
}

// Has program store every sheet of a file as CSV files in folder, and reads them back;
// each name loses what the program put before the sheet's.
ReadBack convertedToCsv(const QString& program, const QStringList& arguments, const QString& folder,
                        const QString& beforeName) {
    QDir(folder).removeRecursively();
    QDir().mkpath(folder);
    QProcess converter;
    converter.start(program, arguments);
    if (!converter.waitForFinished(180000) || converter.exitCode() != 0)
        return {readerFailed(program, converter), {}, {}};
    ReadBack read = readBack(QStringLiteral("csv"), folder);
    for (QString& name : read.names)
        name.remove(0, name.indexOf(beforeName) + beforeName.size());
    return read;
}

ReadBack readWithGnumeric(const QString& path, const QString& folder) {
    return convertedToCsv(QStringLiteral("ssconvert"),
                          {"-S", "-T", "Gnumeric_stf:stf_csv", path, folder + "/%n-%s.csv"}, folder,
                          QStringLiteral("-"));
}

// LibreOffice with a profile of its own, every sheet a CSV file named after the file and
// the sheet, each text quoted.
ReadBack readWithOffice(const QString& path, const QString& folder, const QString& profile) {
    return convertedToCsv(QStringLiteral("soffice"),
                          {"-env:UserInstallation=" + QUrl::fromLocalFile(profile).toString(),
                           "--headless", "--convert-to",
                           "csv:Text - txt - csv (StarCalc):44,34,76,1,,0,true,false,false,false,"
                           "false,-1",
                           "--outdir", folder, path},
                          folder, QFileInfo(path).completeBaseName() + "-");
}

// A text as the case writes it, as every reader reads it back, and how many of its
// characters are left out.
struct CharacterCase {
    const char* name;
    QString written;
    QString read;
    int leftOut;
};

QString units(std::initializer_list<char16_t> list) {
    return QString(reinterpret_cast<const QChar*>(list.begin()),
                   static_cast<qsizetype>(list.size()));
}

QList<CharacterCase> characterCases() {
    using namespace Qt::StringLiterals;
    return {
        {"U+FFFF", u"a\uFFFFb"_s, u"ab"_s, 1},
        {"U+FFFE at the start", u"\uFFFEx"_s, u"x"_s, 1},
        {"NUL mid-text", u"before"_s + QChar(0) + u"after"_s, u"beforeafter"_s, 1},
        {"other controls", units({1, u'a', 8, 0x0B, u'b', 0x0C, 0x1F}), u"ab"_s, 5},
        {"nothing but left-out characters", units({2, 0xFFFF, 0x10}), QString(), 3},
        {"an unpaired first half", units({u'a', 0xD83D, u'b'}), u"ab"_s, 1},
        {"an unpaired second half at the end", units({u'a', 0xDE00}), u"a"_s, 1},
        {"halves in the wrong order", units({0xDE00, 0xD83D, u'z'}), u"z"_s, 2},
        {"a carriage-return lookalike", u"_x000D_"_s, u"_x000D_"_s, 0},
        {"an escaped-underscore lookalike", u"_x005F_x000D_"_s, u"_x005F_x000D_"_s, 0},
        {"lookalikes back to back", u"a_xABCD__x0041_b"_s, u"a_xABCD__x0041_b"_s, 0},
        {"lookalikes in either case", u"_X000d_ _x00e9_"_s, u"_X000d_ _x00e9_"_s, 0},
        {"lookalikes among spaces and line feeds", u" _x0020_\n_x000A_ "_s, u" _x0020_\n_x000A_ "_s,
         0},
        {"short lookalikes", u"_x0_ _x5F_ _x00a_"_s, u"_x0_ _x5F_ _x00a_"_s, 0},
        {"near misses", u"_x00G0_ _x00000_ x0041_ __x _x_"_s, u"_x00G0_ _x00000_ x0041_ __x _x_"_s,
         0},
        {"a lookalike once a character is left out", u"_x00"_s + QChar(0) + u"0A_"_s, u"_x000A_"_s,
         1},
        {"a tab", u"a\tb"_s, u"a\tb"_s, 0},
        {"carriage returns and line feeds", u"a\rb\r\nc\nd"_s, u"a\nb\nc\nd"_s, 0},
        {"characters beyond the first plane", u"😀 𝄞 𠀀"_s, u"😀 𝄞 𠀀"_s, 0},
        {"DEL and C1 controls", u"a\u007F\u0085b"_s, u"a\u007F\u0085b"_s, 0},
        {"letters of two and three bytes", u"Łódź 東京 €"_s, u"Łódź 東京 €"_s, 0},
        {"markup characters", u"<a href=\"x\">&amp; 'y'</a> & >"_s,
         u"<a href=\"x\">&amp; 'y'</a> & >"_s, 0},
        {"spaces at either end and in runs", u"  a  b c "_s, u"  a  b c "_s, 0},
    };
}

// The rows a case is written in: its text between two others, a row above and below.
CsvRows caseRows(const QString& text) {
    return {{"first"}, {"before", text, "after"}, {"last"}};
}

// Keeps what a join hands a result file, to be compared.
class RecordedFile : public ResultFile {
public:
    QStringList sheets;
    QList<QStringList> rows;
    bool committed = false;
    void addSheet(const QString& name) override { sheets.append(name); }
    void addRow(const QStringList& cells) override { rows.append(cells); }
    std::optional<QStringList> firstRow; // given last
    void addFirstRow(const QStringList& cells) override { firstRow = cells; }
    void addEmptyRows(qint64 count) override {
        for (qint64 row = 0; row < count; ++row)
            rows.append(QStringList());
    }
    void commit() override { committed = true; }
    // The rows kept on disk are texts: nothing typed comes this way.
    QString sampleFilter() const override { throw std::logic_error("typed cells"); }
    QString sampleSuffix() const override { throw std::logic_error("typed cells"); }
    QList<int> addFormatsOf(const QString&, int) override { throw std::logic_error("typed cells"); }
    void addTypedRow(const QVariantList&, const QList<int>&) override {
        throw std::logic_error("typed cells");
    }
    void setColumnWidths(const QList<int>&) override { throw std::logic_error("typed cells"); }
};

// Writes sheets of rows into a new file of format, a row without cells as an empty row,
// and commits it.
std::unique_ptr<ResultFile> written(const QString& format, const QString& path, const QString& work,
                                    const QStringList& names, const QList<CsvRows>& sheets) {
    QDir().mkpath(work);
    auto file = MakeResultFile(*OutputFile::Named("r." + format)->resultFileFormat(), path, work);
    for (qsizetype sheet = 0; sheet < names.size(); ++sheet) {
        file->addSheet(names[sheet]);
        for (const QStringList& row : sheets[sheet]) {
            if (row.isEmpty())
                file->addEmptyRows(1);
            else
                file->addRow(row);
        }
    }
    file->commit();
    return file;
}

const QStringList Formats{"ods", "xlsx"};
} // namespace

class TestResultFile : public QObject {
    Q_OBJECT
    QTemporaryDir m_temp;

private slots:
    // Each case in a file of either format, read back by Gnumeric and (an .xlsx file)
    // openpyxl: a file holding a character XML cannot carry was not well-formed, and
    // readers stopped at it, rows short.
    void textsReadBackAsWritten_data() {
        QTest::addColumn<QString>("format");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("read");
        QTest::addColumn<int>("leftOut");
        for (const QString& format : Formats)
            for (const CharacterCase& c : characterCases())
                QTest::addRow("%s: %s", qPrintable(format), c.name)
                    << format << c.written << c.read << c.leftOut;
    }
    void textsReadBackAsWritten() {
        QFETCH(QString, format);
        QFETCH(QString, text);
        QFETCH(QString, read);
        QFETCH(int, leftOut);
        const QString path = m_temp.filePath("case." + format);
        const auto file = written(format, path, m_temp.filePath("work"), {"S"}, {caseRows(text)});
        QCOMPARE(file->leftOut().count, leftOut);
        if (leftOut > 0) {
            QCOMPARE(file->leftOut().sheet, QStringLiteral("S"));
            QCOMPARE(file->leftOut().row, 2);
        }
        QCOMPARE(notWellFormed(path), QStringList());
        const CsvRows expected = caseRows(read);
        const ReadBack gnumeric = readWithGnumeric(path, m_temp.filePath("gnumeric"));
        QVERIFY2(gnumeric.error.isEmpty(), qPrintable(gnumeric.error));
        QCOMPARE(gnumeric.names, QStringList{"S"});
        QCOMPARE(gnumeric.sheets.first(), expected);
        if (format == "xlsx") {
            const ReadBack openpyxl = readBack("openpyxl", path);
            QVERIFY2(openpyxl.error.isEmpty(), qPrintable(openpyxl.error));
            QCOMPARE(openpyxl.sheets, QList<CsvRows>{expected});
        }
    }

    // Every case in one file, a row each, read back by LibreOffice, which also decodes
    // what an .xlsx text holds as the format's escapes; a second sheet's name loses
    // what XML cannot carry. One office start for all of them.
    void officeReadsTextsBack_data() {
        QTest::addColumn<QString>("format");
        for (const QString& format : Formats)
            QTest::newRow(qPrintable(format)) << format;
    }
    void officeReadsTextsBack() {
        QFETCH(QString, format);
        CsvRows rows;
        CsvRows expected;
        int leftOut = 2; // from the second sheet's name
        for (const CharacterCase& c : characterCases()) {
            // LibreOffice drops a text:tab in a cell as it reads an .ods file (its own
            // stores lose a cell's tab too); Gnumeric reads it (textsReadBackAsWritten).
            if (format == "ods" && c.written.contains(u'\t'))
                continue;
            rows.append({QString::fromUtf8(c.name), c.written, "after"});
            expected.append({QString::fromUtf8(c.name), c.read, "after"});
            leftOut += c.leftOut;
        }
        // Too long for the runs an .xlsx text is cut into: its underscore escaped instead.
        const QString ampersands(9000, u'&');
        rows.append({"a lookalike in a long text", ampersands + "_x000D_" + ampersands});
        expected.append(rows.last());
        // More lookalikes than the runs a text may have (the library loops for ever past
        // 254 of them): escaped too, and read back as written.
        rows.append({"three hundred lookalikes", QString("_x000D_").repeated(300)});
        expected.append(rows.last());
        const QString path = m_temp.filePath("cases." + format);
        const auto file = written(format, path, m_temp.filePath("work"),
                                  {"1 cases", "2 \u0001second\uFFFF"}, {rows, {{"x"}}});
        QCOMPARE(file->leftOut().count, leftOut);
        QCOMPARE(notWellFormed(path), QStringList());
        const ReadBack office =
            readWithOffice(path, m_temp.filePath("office"), m_temp.filePath("office-profile"));
        QVERIFY2(office.error.isEmpty(), qPrintable(office.error));
        QCOMPARE(office.names, (QStringList{"1 cases", "2 second"}));
        QCOMPARE(office.sheets.first(), expected);
        QCOMPARE(office.sheets.last(), CsvRows{{"x"}});
    }

    // A sheet's name keeps what XML carries: the file stays readable, its later sheets
    // too, and the name is where the first character left out was.
    void sheetNamesLeaveOutWhatXmlCannotCarry_data() {
        QTest::addColumn<QString>("format");
        for (const QString& format : Formats)
            QTest::newRow(qPrintable(format)) << format;
    }
    void sheetNamesLeaveOutWhatXmlCannotCarry() {
        QFETCH(QString, format);
        const QString path = m_temp.filePath("names." + format);
        const QString broken =
            QStringLiteral("Na") + QChar(0) + QStringLiteral("me\uFFFE") + QChar(0xD800);
        const auto file = written(format, path, m_temp.filePath("work"), {broken, "Next\u001B"},
                                  {{{"a"}}, {{"b"}}});
        QCOMPARE(file->leftOut().count, 4);
        QCOMPARE(file->leftOut().first, u'\0');
        QCOMPARE(file->leftOut().sheet, QStringLiteral("Name"));
        QCOMPARE(file->leftOut().row, 0);
        QCOMPARE(notWellFormed(path), QStringList());
        const ReadBack gnumeric = readWithGnumeric(path, m_temp.filePath("gnumeric"));
        QVERIFY2(gnumeric.error.isEmpty(), qPrintable(gnumeric.error));
        QCOMPARE(gnumeric.names, (QStringList{"Name", "Next"}));
        QCOMPARE(gnumeric.sheets, (QList<CsvRows>{{{"a"}}, {{"b"}}}));
        if (format == "xlsx")
            QCOMPARE(readBack("openpyxl", path).names, (QStringList{"Name", "Next"}));
    }

    // Both formats count alike, and name the first character left out and where it was,
    // past empty rows and across sheets.
    void leftOutCharactersAreFoundWhereTheFirstWas_data() {
        QTest::addColumn<QString>("format");
        QTest::addColumn<QStringList>("names");
        QTest::addColumn<QList<CsvRows>>("sheets");
        QTest::addColumn<int>("count");
        QTest::addColumn<QString>("sheet");
        QTest::addColumn<int>("row");
        QTest::addColumn<int>("first");
        const QString nul(QChar(0));
        for (const QString& format : Formats) {
            QTest::addRow("%s: none", qPrintable(format))
                << format << QStringList{"A"} << QList<CsvRows>{{{"a", "b\tc"}}} << 0 << QString()
                << 0 << 0;
            QTest::addRow("%s: below empty rows", qPrintable(format))
                << format << QStringList{"A"}
                << QList<CsvRows>{{{"a"}, {}, {}, {}, {"", "x\u0007"}}} << 1 << "A" << 5 << 7;
            QTest::addRow("%s: the first stays first", qPrintable(format))
                << format << QStringList{"A", "B"}
                << QList<CsvRows>{{{"a"}, {"\uFFFF", "b\uFFFE"}}, {{nul + nul}}} << 4 << "A" << 2
                << 0xFFFF;
            QTest::addRow("%s: in a later sheet's name", qPrintable(format))
                << format << QStringList{"A", "\u0002B"} << QList<CsvRows>{{{"a"}}, {{"b"}}} << 1
                << "B" << 0 << 2;
        }
    }
    void leftOutCharactersAreFoundWhereTheFirstWas() {
        QFETCH(QString, format);
        QFETCH(QStringList, names);
        QFETCH(QList<CsvRows>, sheets);
        QFETCH(int, count);
        QFETCH(QString, sheet);
        QFETCH(int, row);
        QFETCH(int, first);
        const auto file = written(format, m_temp.filePath("where." + format),
                                  m_temp.filePath("work"), names, sheets);
        QCOMPARE(file->leftOut().count, count);
        QCOMPARE(file->leftOut().sheet, sheet);
        QCOMPARE(file->leftOut().row, row);
        QCOMPARE(int(file->leftOut().first), first);
    }

    // Once a sheet or a row could not be written, the file would look whole without it:
    // the commit refuses, and nothing is left at the path.
    void commitAfterAFailedWriteRefuses_data() {
        QTest::addColumn<QString>("sheet");
        QTest::addColumn<qint64>("emptyRows");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("said"); // by the failed write
        QTest::newRow("a row past the sheet's last") << "S" << qint64(1 << 20) << "x"
                                                     << "Row 1048577 could not be written";
        QTest::newRow("a sheet name the format refuses") << "a/b" << qint64(0) << "x"
                                                         << "The sheet \"a/b\" could not be added";
        // 32,767 characters, and six more with the underscore escaped.
        QTest::newRow("a text too long once its underscore is escaped")
            << "S" << qint64(0) << QString(32760, u'a') + "_x0041_"
            << "Row 1 could not be written: the text in its column 2 grows past the 32767 "
               "characters";
    }
    void commitAfterAFailedWriteRefuses() {
        QFETCH(QString, sheet);
        QFETCH(qint64, emptyRows);
        QFETCH(QString, text);
        QFETCH(QString, said);
        const QString path = m_temp.filePath("refused.xlsx");
        QDir().mkpath(m_temp.filePath("work"));
        auto file = MakeResultFile(ResultFileFormat::Xlsx, path, m_temp.filePath("work"));
        try {
            file->addSheet(sheet);
            file->addEmptyRows(emptyRows);
            file->addRow({"kept", text});
            QFAIL("the write was taken");
        } catch (const OrrindaleError& e) {
            QVERIFY2(e.description().startsWith(said), qPrintable(e.description()));
        }
        QVERIFY_THROWS_EXCEPTION(OrrindaleError, file->commit());
        QVERIFY(!QFile::exists(path));
    }

    // A block of XML the disk could not take is lost, partly written: once the disk has
    // room again, the commit would pack a file without those rows, or not well-formed.
    // The refusal is told by a later row's write or by the commit, in the system's words.
    void odsCommitRefusedAfterALostBlock() {
        const QString small = m_temp.filePath("small-lost");
        QDir().mkpath(small);
        if (QProcess::execute("mount", {"-t", "tmpfs", "-o", "size=2m", "tmpfs", small}) != 0)
            QSKIP("no file system can be mounted here");
        QFile filler(small + "/filler");
        const bool filled = filler.open(QIODevice::WriteOnly) &&
                            filler.write(QByteArray(1536 * 1024, 'f')) == 1536 * 1024;
        filler.close();
        const QString path = m_temp.filePath("lost.ods");
        QString said;
        bool committed = false;
        {
            auto file = MakeResultFile(ResultFileFormat::Ods, path, small);
            file->addSheet("S");
            // Letters at random, as they are deflated before they reach the disk; enough of
            // them that the disk refuses some before the last row is given, however far
            // the deflating lags behind.
            QRandomGenerator random(7);
            try {
                for (int row = 0; row < 20000; ++row) {
                    QString letters(500, u'a');
                    for (QChar& letter : letters)
                        letter = QChar(u'a' + random.bounded(26));
                    file->addRow({QString::number(row), letters});
                }
            } catch (const OrrindaleError& e) {
                said = e.description();
            }
            filler.remove();
            try {
                file->commit();
                committed = true;
            } catch (const OrrindaleError& e) {
                // The rows are deflated meanwhile: the disk's refusal may be told only now.
                if (said.isEmpty())
                    said = e.description();
            }
        }
        QProcess::execute("umount", {"-l", small});
        QVERIFY(filled);
        QVERIFY2(said.contains("No space left on device"), qPrintable(said));
        QVERIFY(!committed);
        QVERIFY(!QFile::exists(path));
    }

    void rowsArriveAsWritten_data() {
        QTest::addColumn<QList<QStringList>>("rows");
        QTest::addColumn<int>("headerRows"); // rows written after the others, above them
        QTest::newRow("plain") << QList<QStringList>{{"a", "b"}, {"c"}} << 0;
        QTest::newRow("quotes, commas and line breaks inside texts")
            << QList<QStringList>{{"say \"hi\"", "a,b", "two\nlines"}, {"\"\"", ",\n,"}} << 0;
        // A row holds no empty cells after its last (see RowSink::write).
        QTest::newRow("empty cells and rows")
            << QList<QStringList>{{"", "x"}, {}, {"", ""}, {"y", "", "z"}} << 0;
        QTest::newRow("a wider row after narrower ones")
            << QList<QStringList>{{"a"}, {"b", "c", "d"}, {"e"}} << 0;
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

    // A CSV file's every row is as wide as the widest, whichever row that is: the first,
    // a later one (the rows before it are widened afterwards), or a header written
    // above the rows once they are all known; the rows in a gap are empty rows.
    void csvRowsAreAsWideAsTheWidest_data() {
        QTest::addColumn<QList<int>>("firstRows"); // of each write, in order
        QTest::addColumn<QList<CsvRows>>("writes");
        QTest::addColumn<QByteArray>("csv");
        QTest::newRow("widest first")
            << QList<int>{0, 2} << QList<CsvRows>{{{"a", "b"}, {"c"}}, {{"d"}}}
            << QByteArray("\"a\",\"b\"\n\"c\",\n\"d\",\n");
        QTest::newRow("widest later")
            << QList<int>{0, 2} << QList<CsvRows>{{{"a"}, {}}, {{"b", "", "c"}}}
            << QByteArray("\"a\",,\n,,\n\"b\",,\"c\"\n");
        QTest::newRow("a gap between writes")
            << QList<int>{0, 3} << QList<CsvRows>{{{"a", "b"}}, {{"c"}}}
            << QByteArray("\"a\",\"b\"\n,\n,\n\"c\",\n");
        QTest::newRow("a wider header above")
            << QList<int>{1, 0} << QList<CsvRows>{{{"1"}, {"2", "3"}}, {{"h", "i", "j"}}}
            << QByteArray("\"h\",\"i\",\"j\"\n\"1\",,\n\"2\",\"3\",\n");
        QTest::newRow("a narrower header above")
            << QList<int>{1, 0} << QList<CsvRows>{{{"1", "2"}}, {{"h"}}}
            << QByteArray("\"h\",\n\"1\",\"2\"\n");
        QTest::newRow("commas, quotes and line breaks in the texts")
            << QList<int>{0} << QList<CsvRows>{{{"a,b"}, {"say \"hi\"", "x\ny"}}}
            << QByteArray("\"a,b\",\n\"say \"\"hi\"\"\",\"x\ny\"\n");
        QTest::newRow("non-ASCII texts") << QList<int>{0} << QList<CsvRows>{{{"Łódź"}, {"€", "東"}}}
                                         << QByteArray("\"Łódź\",\n\"€\",\"東\"\n");
    }
    void csvRowsAreAsWideAsTheWidest() {
        QFETCH(QList<int>, firstRows);
        QFETCH(QList<CsvRows>, writes);
        QFETCH(QByteArray, csv);
        const QString path = m_temp.filePath("padded.csv");
        {
            CsvResult result(m_temp.filePath("rows.csv"));
            for (qsizetype i = 0; i < writes.size(); ++i)
                result.write(firstRows[i], writes[i]);
            result.finish(path);
        }
        QFile file(path);
        QVERIFY(file.open(QIODevice::ReadOnly));
        QCOMPARE(file.readAll(), csv);
        QVERIFY(!QFile::exists(m_temp.filePath("rows.csv")));
    }

    // An .ods sheet's first row given last (a header known once every row is in) is
    // written above the rows as it would have been first: the same content, byte for
    // byte; one never given is a row without cells. An .xlsx file writes its rows in
    // order only, and says so.
    void firstRowGivenLast_data() {
        QTest::addColumn<QString>("format");
        QTest::addColumn<QStringList>("first"); // {"-"}: never given
        QTest::addColumn<bool>("taken");
        const QStringList tabbed{"  two spaces", "a\tb", "", "x"};
        QTest::newRow("plain texts") << "ods" << QStringList{"id", "name & <tag>"} << true;
        QTest::newRow("texts the XML writer writes") << "ods" << tabbed << true;
        QTest::newRow("never given") << "ods" << QStringList{"-"} << true;
        QTest::newRow("a long text") << "ods" << QStringList{QString(3 << 20, u'h')} << true;
        QTest::newRow("xlsx") << "xlsx" << QStringList{"id"} << false;
    }
    void firstRowGivenLast() {
        QFETCH(QString, format);
        QFETCH(QStringList, first);
        QFETCH(bool, taken);
        const CsvRows below{{"1", "a"}, {}, {"2", "b  b", "c"}};
        const bool given = first != QStringList{"-"};
        const QString later = m_temp.filePath("later." + format);
        QDir().mkpath(m_temp.filePath("work-later"));
        auto file = MakeResultFile(*OutputFile::Named(later)->resultFileFormat(), later,
                                   m_temp.filePath("work-later"));
        file->addSheet("S");
        QCOMPARE(file->leaveFirstRow(), taken);
        if (!taken)
            return;
        for (const QStringList& row : below)
            row.isEmpty() ? file->addEmptyRows(1) : file->addRow(row);
        if (given)
            file->addFirstRow(first);
        file->commit();
        // The same rows in order, the first a row without cells when none was given.
        const QString inOrder = m_temp.filePath("in-order." + format);
        written(format, inOrder, m_temp.filePath("work-in-order"), {"S"},
                {CsvRows{given ? first : QStringList{""}} + below});
        const QByteArray expected = odsContent(inOrder);
        QVERIFY(expected.contains("table:table-row"));
        QCOMPARE(odsContent(later), expected);
    }

    // Rows that go straight into a result file start below a first row left to be given
    // last: no row without cells stands in for it, and the header written at row 0 once
    // every row is in becomes it.
    void rowsGoBelowAFirstRowLeftForLast_data() {
        QTest::addColumn<bool>("leftForLast");
        QTest::addColumn<bool>("headerGiven");
        QTest::newRow("header given last") << true << true;
        QTest::newRow("no header came") << true << false;
        QTest::newRow("rows in order") << false << false;
    }
    void rowsGoBelowAFirstRowLeftForLast() {
        QFETCH(bool, leftForLast);
        QFETCH(bool, headerGiven);
        RecordedFile file;
        FileSheetRows rows(file, leftForLast);
        const int first = leftForLast ? 1 : 0;
        rows.write(first, {{"a"}, {"b"}});
        rows.write(first + 3, {{"c"}}); // a row without cells between
        if (headerGiven)
            rows.write(0, {{"h", "i"}});
        QCOMPARE(file.rows, (QList<QStringList>{{"a"}, {"b"}, {}, {"c"}}));
        QCOMPARE(file.firstRow.has_value(), headerGiven);
        if (headerGiven)
            QCOMPARE(*file.firstRow, (QStringList{"h", "i"}));
    }

    // A typed row's numbers are written with their format's value type and currency,
    // the same in a row of plain texts as beside a text of two lines; a currency beyond
    // the first plane and a markup character arrive whole.
    // A sample of one number format, a currency whose symbol is beyond the first plane
    // and holds a markup character, as the office stores it in cell A1.
    QString currencySample() {
        const QString sample = m_temp.filePath("formats.fods");
        TestFiles::write(
            sample,
            "<?xml version=\"1.0\" encoding=\"UTF-8\"?>"
            "<office:document xmlns:office=\"urn:oasis:names:tc:opendocument:xmlns:office:1.0\""
            " xmlns:style=\"urn:oasis:names:tc:opendocument:xmlns:style:1.0\""
            " xmlns:table=\"urn:oasis:names:tc:opendocument:xmlns:table:1.0\""
            " xmlns:number=\"urn:oasis:names:tc:opendocument:xmlns:datastyle:1.0\">"
            "<office:automatic-styles><number:currency-style style:name=\"N1\">"
            "<number:number number:decimal-places=\"2\"/></number:currency-style>"
            "<style:style style:name=\"c1\" style:family=\"table-cell\""
            " style:data-style-name=\"N1\"/></office:automatic-styles>"
            "<office:body><office:spreadsheet><table:table table:name=\"S\"><table:table-row>"
            "<table:table-cell table:style-name=\"c1\" office:value-type=\"currency\""
            " office:currency=\"X\xF0\x9F\x98\x80&amp;\" office:value=\"1\"/>"
            "</table:table-row></table:table></office:spreadsheet></office:body>"
            "</office:document>");
        return sample;
    }

    void typedNumbersCarryTheirFormat() {
        const QString sample = currencySample();
        const QString path = m_temp.filePath("typed.ods");
        QDir().mkpath(m_temp.filePath("work-typed"));
        auto file = MakeResultFile(ResultFileFormat::Ods, path, m_temp.filePath("work-typed"));
        file->addSheet("S");
        const QList<int> formats = file->addFormatsOf(sample, 1);
        QCOMPARE(formats, QList<int>{1});
        file->addTypedRow({2.5, QVariant(), QString("a"), QVariant()}, {formats[0]});
        file->addTypedRow({2.5, QString("two\nlines")}, {formats[0]});
        file->commit();
        const QString content = QString::fromUtf8(odsContent(path));
        const QString number = QString::fromUtf8(
            "<table:table-cell table:style-name=\"ce1\" office:value-type=\"currency\" "
            "office:currency=\"X\xF0\x9F\x98\x80&amp;\" office:value=\"2.5\"/>");
        QVERIFY2(content.contains("<table:table-row>" + number +
                                  "<table:table-cell/><table:table-cell office:value-type="
                                  "\"string\"><text:p>a</text:p></table:table-cell>"
                                  "</table:table-row>"),
                 qPrintable(content.right(600)));
        QVERIFY2(content.contains("<table:table-row>" + number +
                                  "<table:table-cell "
                                  "office:value-type=\"string\">"
                                  "<text:p>two</text:p>"),
                 qPrintable(content.right(600)));
        QCOMPARE(notWellFormed(path), QStringList());
    }

    // Every prefix the content uses is declared, whichever of its parts a file holds: a
    // file of column widths and no number format once used style: undeclared.
    void everyPrefixIsDeclared_data() {
        QTest::addColumn<bool>("widths");
        QTest::addColumn<bool>("formats");
        QTest::addColumn<bool>("typed");
        QTest::newRow("widths, typed rows, no format") << true << false << true;
        QTest::newRow("widths, rows of texts") << true << false << false;
        QTest::newRow("a format, no widths") << false << true << true;
        QTest::newRow("widths and a format") << true << true << true;
        QTest::newRow("neither") << false << false << false;
    }
    void everyPrefixIsDeclared() {
        QFETCH(bool, widths);
        QFETCH(bool, formats);
        QFETCH(bool, typed);
        const QString path = m_temp.filePath("prefixes.ods");
        const QString work = m_temp.filePath("work-prefixes");
        QDir().mkpath(work);
        QFile::remove(path);
        auto file = MakeResultFile(ResultFileFormat::Ods, path, work);
        file->addSheet("S");
        const QList<int> format = formats ? file->addFormatsOf(currencySample(), 1) : QList<int>{0};
        if (widths)
            file->setColumnWidths({2500, 0, 4000});
        if (typed)
            file->addTypedRow({1.5, QString("text")}, {format[0], 0});
        else
            file->addRow({"a", " b "});
        file->commit();
        QCOMPARE(notWellFormed(path), QStringList());
    }

    // A file written, or given up, keeps nothing open: a process that writes many result
    // files (a fuzzer, a long session) never runs out of them, whatever their sheets held.
    void nothingStaysOpen_data() {
        QTest::addColumn<QString>("suffix");
        QTest::addColumn<bool>("rows");
        QTest::addColumn<bool>("committed");
        for (const char* suffix : {"ods", "xlsx"}) {
            QTest::addRow("%s, a sheet without a row", suffix) << suffix << false << true;
            QTest::addRow("%s, a sheet of rows", suffix) << suffix << true << true;
            QTest::addRow("%s, given up", suffix) << suffix << true << false;
        }
    }
    void nothingStaysOpen() {
        QFETCH(QString, suffix);
        QFETCH(bool, rows);
        QFETCH(bool, committed);
        const auto openFiles = [] { return QDir("/proc/self/fd").entryList(QDir::Files).size(); };
        const QString work = m_temp.filePath("open-" + suffix);
        QDir().mkpath(work);
        const qsizetype before = openFiles();
        for (int file = 0; file < 5; ++file) {
            auto written = MakeResultFile(*OutputFile::Named("r." + suffix)->resultFileFormat(),
                                          work + QStringLiteral("/r%1.").arg(file) + suffix, work);
            for (const QString& sheet : {QStringLiteral("A"), QStringLiteral("B")}) {
                written->addSheet(sheet);
                if (rows)
                    written->addRow({"a", "1"});
            }
            if (committed)
                written->commit();
        }
        QCOMPARE(openFiles(), before);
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
            auto file = MakeResultFile(*OutputFile::Named("r." + suffix)->resultFileFormat(),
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
            auto file = MakeResultFile(*OutputFile::Named("r." + suffix)->resultFileFormat(),
                                       small + "/r." + suffix, small);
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
