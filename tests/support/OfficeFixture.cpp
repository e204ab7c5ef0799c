/*
 * Runs the tests' own headless office and uses it to make, convert and read back spreadsheet
 * files. One owned Office sits in a function-local static. TestOffice() creates it on first use,
 * ShutdownTestOffice() destroys it so the next call starts another, and KillTestOffice() ends its
 * processes from outside. UsersOwnOffice looks the office up again on every call, so it reaches
 * whichever test office exists at the time. The file helpers open a hidden document through
 * load(), work on it and close it.
 */
#include "OfficeFixture.h"

#include "office/OfficeConnection.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QTest>
#include <QThread>
#include <csignal>

using namespace Calc;

namespace {
// Being a static inside a function, the pointer is built on its first call rather than during
// static initialization, and it lasts until the program ends.
std::unique_ptr<Office>& officeInstance() {
    static std::unique_ptr<Office> office;
    return office;
}
} // namespace

Office& TestOffice() {
    // The office is created lazily, and again after ShutdownTestOffice has emptied the pointer.
    if (!officeInstance())
        officeInstance() = CreateOffice(OfficeKind::Headless);
    return *officeInstance();
}

namespace {
// Every call goes to the test office of the moment (it is made again after a shutdown).
class UsersOwnOffice : public Office {
public:
    // Each override calls TestOffice() at call time instead of keeping a reference, so after a
    // shutdown the next call goes to a freshly created office.
    void connect(int timeoutMs) override { TestOffice().connect(timeoutMs); }
    std::shared_ptr<ServiceManager> serviceManager() override {
        return TestOffice().serviceManager();
    }
    void beginWork() override { TestOffice().beginWork(); }
    // Reports false although the office behind it is headless, so the code under test treats it as
    // the user's own office.
    bool isHeadless() const override { return false; }
};
} // namespace

Office& TestOfficeAsUsersOwn() {
    static UsersOwnOffice office;
    return office;
}

// QTest frees the string a toString overload returns with delete[], which is why the text is
// copied with qstrdup.
char* toString(const DesktopContents& contents) {
    return qstrdup(QStringLiteral("%1 frames (%2 hidden, %3 Start Centers), %4 components")
                       .arg(contents.frames)
                       .arg(contents.hiddenFrames)
                       .arg(contents.startCenters)
                       .arg(contents.components)
                       .toUtf8()
                       .constData());
}

void KillTestOffice() {
    // The private office carries our process id in its pipe name.
    KillProcessesWith(
        QStringLiteral("pipe,name=orrindale_headless_%1_").arg(QCoreApplication::applicationPid()));
    QThread::msleep(500);
}

void ShutdownTestOffice() {
    officeInstance().reset();
}

namespace {
// Picks the export filter from the extension, ignoring case. For example, "Book.XLSX" gives "Calc
// Office Open XML", while any other extension, .ods included, falls back to "calc8".
QString filterFor(const QString& path) {
    const QString suffix = QFileInfo(path).suffix().toLower();
    if (suffix == QStringLiteral("xlsx"))
        return QStringLiteral("Calc Office Open XML");
    if (suffix == QStringLiteral("xls"))
        return QStringLiteral("MS Excel 97");
    if (suffix == QStringLiteral("csv"))
        return QStringLiteral("Text - txt - csv (StarCalc)");
    return QStringLiteral("calc8");
}

// Opens url in a new frame through the test office's desktop, hidden unless asked otherwise. A
// null result ends the test program with qFatal instead of returning.
std::shared_ptr<Document> load(const QString& url, bool hidden = true) {
    auto desktop = TestOffice().serviceManager()->createDesktop();
    PropertyList arguments{NewPropertyValue(QStringLiteral("Hidden"), hidden)};
    // Files are only read back: no lock file beside them (whose longer name might not fit).
    if (url.startsWith(QStringLiteral("file:")))
        arguments.append(NewPropertyValue(QStringLiteral("ReadOnly"), true));
    auto document = desktop->loadComponentFromURL(url, QStringLiteral("_blank"), 0, arguments);
    if (!document)
        qFatal("the office did not open %s", qPrintable(url));
    return document;
}
} // namespace

void MakeSpreadsheet(const QString& path, const QList<SheetData>& sheets, const QString& password) {
    // The factory URL makes a new, empty Calc document. It does not start with file:, so it is not
    // opened read-only.
    auto document = load(QStringLiteral("private:factory/scalc"));
    // The new document's own sheets are named before any are inserted, so the removal loop below
    // takes only those and keeps the given ones.
    const QStringList defaults = document->getElementNames();
    for (int i = 0; i < sheets.size(); ++i) {
        // Inserting at position i makes sheets[i] the sheet at index i, so getByIndex(i) reaches
        // the sheet just made.
        document->insertNewByName(sheets[i].first, i);
        document->getByIndex(i)->setCellTexts(0, sheets[i].second);
    }
    for (const QString& name : defaults)
        document->removeByName(name);
    PropertyList arguments{NewPropertyValue(QStringLiteral("FilterName"), filterFor(path))};
    // Only the text filter, which .csv selects, gets FilterOptions.
    if (filterFor(path).startsWith(QStringLiteral("Text")))
        arguments.append(
            NewPropertyValue(QStringLiteral("FilterOptions"), QStringLiteral("44,34,76,1")));
    // An empty password, the default, stores the file without one.
    if (!password.isEmpty())
        arguments.append(NewPropertyValue(QStringLiteral("Password"), password));
    document->storeToURL(FileUrl(path), arguments);
    document->close();
}

void ConvertSpreadsheet(const QString& from, const QString& to) {
    // The source is opened read-only and hidden. The copy gets the filter of to's extension, and
    // no FilterOptions are passed here, not even for .csv.
    auto document = load(FileUrl(from));
    document->storeToURL(FileUrl(to),
                         {NewPropertyValue(QStringLiteral("FilterName"), filterFor(to))});
    document->close();
}

QList<SheetContents> ReadDocument(Document& document) {
    QList<SheetContents> result;
    // Sheets are read by index, in the document's order, giving one entry per sheet.
    for (int i = 0; i < document.getElementNames().size(); ++i) {
        auto sheet = document.getByIndex(i);
        const Sheet::Contents contents = sheet->usedCells();
        result.append(SheetContents{sheet->name(), contents.rows, contents.numberCells});
    }
    return result;
}

QList<SheetContents> ReadSpreadsheetFile(const QString& path) {
    auto document = load(FileUrl(path));
    QList<SheetContents> result = ReadDocument(*document);
    document->close();
    return result;
}

Calc::TypedCells ReadTypedCells(const QString& path) {
    auto document = load(FileUrl(path));
    // Only the first sheet is read.
    const Calc::TypedCells cells = document->getByIndex(0)->typedCells();
    document->close();
    return cells;
}

QList<int> FirstRowHeights(const QString& path, int rows) {
    auto document = load(FileUrl(path));
    const std::shared_ptr<Calc::Sheet> sheet = document->getByIndex(0);
    QList<int> heights;
    // Rows are counted from 0, so a rows value of 0 or less returns an empty list.
    for (int row = 0; row < rows; ++row)
        heights.append(sheet->rowHeight(row));
    document->close();
    return heights;
}

QStringList SheetNames(const QList<SheetContents>& sheets) {
    QStringList names;
    for (const SheetContents& sheet : sheets)
        names.append(sheet.name);
    return names;
}
