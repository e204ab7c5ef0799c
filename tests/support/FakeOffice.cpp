/*
 * Keeps an office in memory for tests: FakeDesktop opens new documents or registered files, and
 * the document and sheet objects it hands out are thin handles on a shared FakeDocument whose
 * sheets are lists of CSV rows. Each object remembers the office generation it was made in;
 * connect() raises the generation when an away office comes back, so objects made before that keep
 * failing. The hooks onConnect, onLoad, onWrite and onStore let a test watch each step or change
 * the office's state mid-call. A successful store writes the document's first sheet as CSV to the
 * local file behind the URL.
 */
#include "FakeOffice.h"

#include "common/Errors.h"
#include "reading/CsvReader.h"
#include "reading/TextFiles.h"
#include "support/TestFiles.h"

#include <QUrl>

using namespace Calc;

namespace {

// An empty sheet is stored as a single line end.
QString csvOf(const CsvRows& rows) {
    return rows.isEmpty() ? QStringLiteral("\n") : CsvText(rows);
}

// Objects remember the office they were made in; after it went away they fail.
class Alive {
public:
    explicit Alive(FakeOffice& office) : m_office(office), m_generation(office.generation) {}
    // Fails if the office is away now, or if it came back after this object was made (the
    // generation moved on).
    void check() const {
        if (m_office.away || m_office.generation != m_generation)
            throw OfficeAwayError("LibreOffice has ended or stopped answering.");
    }

protected:
    FakeOffice& m_office;

private:
    int m_generation;
};

// Keeps the sheet's name, not its index, and looks it up on each use, so moves and inserts of
// other sheets do not break it; once the sheet is removed, every lookup throws.
class FakeSheetObject : public Sheet, Alive {
public:
    FakeSheetObject(FakeOffice& office, std::shared_ptr<FakeOffice::FakeDocument> doc, QString name)
        : Alive(office), m_doc(std::move(doc)), m_name(std::move(name)) {}
    FakeOffice::FakeSheet& sheet() {
        check();
        for (auto& s : m_doc->sheets)
            if (s.name == m_name)
                return s;
        throw OrrindaleError("the sheet is gone");
    }
    QString name() override { return m_name; }
    // onWrite runs before the liveness and limit checks, so it also sees blocks that then fail.
    // The row check counts the rows written: with 1048576 rows, two rows at firstRow 1048575 end
    // at 1048577 and are refused. Whole rows are then replaced, after padding the sheet with empty
    // rows.
    void setCellTexts(int firstRow, CsvRows rows) override {
        if (m_office.onWrite)
            m_office.onWrite(rows);
        CsvRows& target = sheet().rows;
        if (firstRow + rows.size() > m_office.sheetLimits.rows)
            throw OrrindaleError("past the last row");
        for (const QStringList& row : rows)
            if (row.size() > m_office.sheetLimits.columns)
                throw OrrindaleError("past the last column");
        while (target.size() < firstRow + rows.size())
            target.append(QStringList());
        for (qsizetype i = 0; i < rows.size(); ++i)
            target[firstRow + i] = rows[i];
    }
    Contents usedCells() override { return Contents{sheet().rows, 0}; }
    // Does nothing when the sheet is already shorter than firstRow.
    void removeRowsFrom(int firstRow) override {
        CsvRows& rows = sheet().rows;
        if (rows.size() > firstRow)
            rows.resize(firstRow);
    }
    Limits limits() override {
        check();
        return m_office.sheetLimits;
    }
    int rowHeight(int) override {
        check();
        return 452; // the office's usual height
    }
    // Texts stay texts; every cell of a fake file is one.
    TypedCells typedCells(int firstRow, int rowCount) override {
        // Reading stops at the sheet's end even if rowCount asks for more; empty texts become null
        // values.
        TypedCells cells;
        const CsvRows& rows = sheet().rows;
        for (qsizetype row = firstRow; row < rows.size() && row - firstRow < rowCount; ++row) {
            QVariantList values;
            for (const QString& cell : rows[row])
                values.append(cell.isEmpty() ? QVariant() : QVariant(cell));
            cells.rows.append(values);
        }
        // Stored formats are cut to the rows read and made relative to firstRow: rows 5–20 read
        // from row 10 with 4 rows give 0–3. Columns stay as stored.
        for (NumberFormatRange format : m_doc->formats.value(m_name)) {
            if (format.lastRow < firstRow || format.firstRow >= firstRow + cells.rows.size())
                continue;
            format.firstRow = std::max(format.firstRow, firstRow) - firstRow;
            format.lastRow =
                std::min<int>(format.lastRow, firstRow + cells.rows.size() - 1) - firstRow;
            cells.formats.append(format);
        }
        // The first row's texts and the column widths come only with a read that starts at row 0.
        if (firstRow == 0) {
            cells.firstRowTexts = rows.value(0);
            cells.columnWidths = m_doc->columnWidths.value(m_name);
        }
        return cells;
    }
    // Rows count trailing empty rows too; the width is that of the widest row.
    Extent usedExtent() override {
        qsizetype width = 0;
        for (const QStringList& row : sheet().rows)
            width = std::max(width, row.size());
        return Extent{static_cast<int>(sheet().rows.size()), static_cast<int>(width)};
    }
    // Each row is prefixed with firstColumn empty texts, so the indices match sheet columns:
    // firstColumn 2 and values {a, b} give {"", "", a, b}. onWrite sees these padded rows. Cells
    // left of firstColumn and past the new values keep their old texts. The relative formats are
    // shifted to sheet positions and added after any stored earlier.
    void setTypedCells(int firstRow, int firstColumn, const TypedCells& cells) override {
        CsvRows rows;
        for (const QVariantList& values : cells.rows) {
            QStringList row(firstColumn);
            for (const QVariant& value : values)
                row.append(value.toString());
            rows.append(row);
        }
        if (m_office.onWrite)
            m_office.onWrite(rows);
        CsvRows& target = sheet().rows;
        while (target.size() < firstRow + rows.size())
            target.append(QStringList());
        for (qsizetype i = 0; i < rows.size(); ++i) {
            QStringList& row = target[firstRow + i];
            row.resize(std::max(row.size(), rows[i].size()));
            for (qsizetype c = firstColumn; c < rows[i].size(); ++c)
                row[c] = rows[i][c];
        }
        for (NumberFormatRange format : cells.formats) {
            format.firstRow += firstRow;
            format.lastRow += firstRow;
            format.firstColumn += firstColumn;
            format.lastColumn += firstColumn;
            m_doc->formats[m_name].append(format);
        }
    }
    // The fake office knows its files by URL: the sheet's rows are copied.
    void copyValuesOf(const FileSheet& source) override {
        check();
        // An unregistered URL gives an empty list and ends at the throw below; a match replaces
        // all rows of this sheet.
        for (const auto& from : m_office.files.value(source.url)) {
            if (from.name == source.sheetName) {
                if (m_office.onWrite)
                    m_office.onWrite(from.rows);
                sheet().rows = from.rows;
                return;
            }
        }
        throw OrrindaleError("no such sheet in " + source.url);
    }
    // Counts the non-empty cells; rows is one past the last row holding one, columns the widest
    // such column, and longTexts keeps, row by row, the lengths of texts longer than longerThan.
    SheetContent content(qsizetype longerThan) override {
        SheetContent content;
        for (qsizetype row = 0; row < sheet().rows.size(); ++row) {
            const QStringList& cells = sheet().rows[row];
            for (qsizetype column = 0; column < cells.size(); ++column) {
                if (cells[column].isEmpty())
                    continue;
                ++content.cells;
                content.rows = static_cast<int>(row + 1);
                content.columns = std::max(content.columns, static_cast<int>(column + 1));
                if (cells[column].size() > longerThan)
                    content.longTexts.append(cells[column].size());
            }
        }
        return content;
    }
    void setColumnWidths(const QList<int>& widths) override {
        check();
        m_doc->columnWidths.insert(m_name, widths);
    }

private:
    std::shared_ptr<FakeOffice::FakeDocument> m_doc;
    QString m_name;
};

class FakeDocumentObject : public Document, Alive {
public:
    FakeDocumentObject(FakeOffice& office, std::shared_ptr<FakeOffice::FakeDocument> doc)
        : Alive(office), m_doc(std::move(doc)) {}
    void getCurrentController() override { check(); }
    // Gives a new Frame on every call.
    std::shared_ptr<Frame> getFrame() override {
        check();
        return std::make_shared<Frame>();
    }
    std::shared_ptr<Sheet> getByIndex(int index) override {
        check();
        if (index < 0 || index >= m_doc->sheets.size())
            throw OrrindaleError("no such sheet");
        return std::make_shared<FakeSheetObject>(m_office, m_doc, m_doc->sheets[index].name);
    }
    std::shared_ptr<Sheet> getByName(const QString& name) override {
        return std::make_shared<FakeSheetObject>(m_office, m_doc, m_doc->sheets[find(name)].name);
    }
    QStringList getElementNames() override {
        check();
        QStringList names;
        for (const auto& s : m_doc->sheets)
            names.append(s.name);
        return names;
    }
    // Exact, case-sensitive match; an unknown name throws, which also covers getByName, moveByName
    // and removeByName.
    qsizetype find(const QString& name) {
        check();
        for (qsizetype i = 0; i < m_doc->sheets.size(); ++i)
            if (m_doc->sheets[i].name == name)
                return i;
        throw OrrindaleError("no sheet named " + name);
    }
    QPair<QString, QString> filter() override {
        check();
        return {QStringLiteral("calc8"), QString()};
    }
    // Reports a partial read for URLs listed in damagedFiles.
    bool readWhole() override {
        check();
        return !m_office.damagedFiles.contains(m_doc->url);
    }
    void moveByName(const QString& name, int position) override {
        m_doc->sheets.move(find(name), position);
    }
    // Names clash case-insensitively, so "sheet1" is refused when "Sheet1" exists; the new sheet
    // has no rows.
    void insertNewByName(const QString& name, int position) override {
        check();
        if (name.isEmpty())
            throw OrrindaleError("an empty name");
        for (const auto& s : m_doc->sheets)
            if (s.name.compare(name, Qt::CaseInsensitive) == 0)
                throw OrrindaleError("taken");
        m_doc->sheets.insert(position, FakeOffice::FakeSheet{name, {}});
    }
    void removeByName(const QString& name) override { m_doc->sheets.removeAt(find(name)); }
    void setUndoEnabled(bool enabled) override {
        check();
        m_doc->undoEnabled = enabled;
    }
    // onStore runs before the refusal check, so it sees refused stores as well. refuseStoresTo
    // must be non-empty, since every URL ends with an empty text. diskFull only picks the kind of
    // error thrown for a refused store.
    void storeToURL(const QString& url, const PropertyList&) override {
        check();
        if (m_office.onStore)
            m_office.onStore(url);
        if (m_office.storeFails ||
            (!m_office.refuseStoresTo.isEmpty() && url.endsWith(m_office.refuseStoresTo))) {
            if (m_office.diskFull)
                throw DiskFullError("The document could not be stored to " + url +
                                    " (No space left on device)");
            throw OrrindaleError("store refused");
        }
        WriteTextFile(QUrl(url).toLocalFile(), csvOf(m_doc->sheets.first().rows));
    }
    void close() override {
        check();
        m_doc->closed = true;
    }
    void activateFirstSheet() override {
        check();
        // A document without sheets gets an empty active name.
        m_doc->activeSheet = m_doc->sheets.value(0).name;
    }
    void show() override {
        check();
        ++m_doc->shown;
    }
    QString title() override {
        check();
        return m_doc->title;
    }
    void setTitle(const QString& title) override {
        check();
        m_doc->title = title;
    }

private:
    std::shared_ptr<FakeOffice::FakeDocument> m_doc;
};

class FakeDesktop : public Desktop, Alive {
public:
    explicit FakeDesktop(FakeOffice& office) : Alive(office) {}
    // Hidden becomes true if any "Hidden" argument is true. A registered file gives the document
    // its own copy of the registered sheets, so edits never reach files. The document is listed
    // before onLoad runs; a hook that sets away makes the returned object fail at once.
    std::shared_ptr<Document> loadComponentFromURL(const QString& url, const QString&, int,
                                                   const PropertyList& arguments) override {
        check();
        auto doc = std::make_shared<FakeOffice::FakeDocument>();
        doc->url = url;
        for (const PropertyValue& argument : arguments)
            doc->hidden = doc->hidden || (argument.name == "Hidden" && argument.value.toBool());
        if (url == QStringLiteral("private:factory/scalc")) {
            for (const QString& name : m_office.newDocumentSheets)
                doc->sheets.append({name, {}});
        } else if (m_office.files.contains(url)) {
            doc->sheets = m_office.files.value(url);
        } else {
            throw OrrindaleError("type detection failed");
        }
        m_office.documents.append(doc);
        if (m_office.onLoad)
            m_office.onLoad();
        return std::make_shared<FakeDocumentObject>(m_office, doc);
    }
};

// Dispatches do nothing.
class FakeDispatch : public DispatchHelper {
public:
    void executeDispatch(Frame&, const QString&, const QString&, int,
                         const PropertyList&) override {}
};

class FakeServiceManager : public ServiceManager {
public:
    explicit FakeServiceManager(FakeOffice& office) : m_office(office) {}
    // Each desktop is bound to the generation current at its creation.
    std::shared_ptr<Desktop> createDesktop() override {
        return std::make_shared<FakeDesktop>(m_office);
    }
    std::shared_ptr<DispatchHelper> createDispatchHelper() override {
        return std::make_shared<FakeDispatch>();
    }

private:
    FakeOffice& m_office;
};

} // namespace

// Keyed by FileUrl(path), so a load must use that same URL form; registering a path again replaces
// its sheets.
void FakeOffice::addFile(const QString& path, const QList<FakeSheet>& sheets) {
    files.insert(FileUrl(path), sheets);
}

// onConnect runs first, so a hook can change reachable or away before they are tested. A stop is
// honoured only while the office would not answer. An away office comes back under a new
// generation unless staysAway is set; the timeout is ignored.
void FakeOffice::connect(int) {
    if (onConnect)
        onConnect();
    // A real office is waited for only when it does not answer; a stop ends that wait.
    if ((away || !reachable) && stopRequested())
        throw StopRequestedError();
    if (away && !staysAway) {
        away = false;
        ++generation;
    }
    if (!reachable || away)
        throw OrrindaleError("LibreOffice did not answer within 60 seconds.");
}

// Connects first, so it fails in the same cases as connect().
std::shared_ptr<ServiceManager> FakeOffice::serviceManager() {
    connect(0);
    return std::make_shared<FakeServiceManager>(*this);
}
