#pragma once

#include "calc/CsvRows.h"
#include "common/Errors.h"
#include "common/StopFlag.h"

#include <QList>
#include <QPair>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <atomic>
#include <limits>
#include <memory>

// The office suite as the join sees it: one class per kind of suite object and
// one function per suite operation. The real implementation drives LibreOffice
// over UNO (the office library); tests may use a fake. Every operation throws
// OrrindaleError with a plain description (and the office's own message) when
// the suite refuses.
namespace Calc {

struct PropertyValue {
    QString name;
    QVariant value; // text, bool, or a 16-bit integer (short)
};
using PropertyList = QList<PropertyValue>;

PropertyValue NewPropertyValue(const QString& name, const QVariant& value);

// One number format over a block of a sheet's cells: its format code as the office
// writes it, and the language the code is read in. Codes travel between documents
// (and offices) by text: the keys are each document's own.
struct NumberFormatRange {
    int firstRow = 0;
    int firstColumn = 0;
    int lastRow = 0;
    int lastColumn = 0;
    QString code;
    QString language;
    QString country;
    QString variant;

    // The format itself, whatever cells it covers: the one way formats are told apart
    // and looked up.
    bool sameFormat(const NumberFormatRange& other) const {
        return code == other.code && language == other.language && country == other.country &&
               variant == other.variant;
    }
    QString formatId() const { return QStringList{code, language, country, variant}.join(u'\n'); }
};

// A sheet's cells as the office holds them, from the first cell to the end of its used
// area: a number (double), a text (QString) or nothing (an invalid QVariant) per
// cell. A formula is held as the value it shows, never as the formula. A date counts
// its days from 1899-12-30, whatever date origin its document has.
struct TypedCells {
    QList<QVariantList> rows;
    QList<NumberFormatRange> formats; // every range whose format is not the default one
    QList<int> columnWidths;          // in hundredths of a millimetre
    QStringList firstRowTexts;        // the first row as it shows
};

// What a sheet holds, counted by the office without handing the cells over.
struct SheetContent {
    qint64 cells = 0;           // cells that hold something
    int rows = 0;               // up to the last row holding a cell
    int columns = 0;            // up to the last column holding a cell
    QList<qsizetype> longTexts; // lengths of the texts longer than asked for
    // The formats that formula cells show from their result (a boolean, a date), which
    // a copy of their values alone loses.
    QList<NumberFormatRange> formulaFormats;
    // The document's date origin, in days after 1899-12-30 (1462 for the 1904 system).
    int dateOrigin = 0;
};

class Frame {
public:
    virtual ~Frame() = default;
};

class Sheet {
public:
    virtual ~Sheet() = default;
    virtual QString name() = 0;
    // Writes rows as text cells from (0, firstRow) on, in one call: the same
    // cells one setString per value would give. Rows shorter than the longest
    // are filled with empty cells.
    // The rows are let go of as they are handed over, so a long text is not held twice.
    virtual void setCellTexts(int firstRow, CsvRows rows) = 0;

    // The used area's cells as text, and how many of them hold numbers rather than
    // text (used to check a result and to read stored files back).
    struct Contents {
        CsvRows rows;
        int numberCells = 0;
    };
    virtual Contents usedCells() = 0;

    // A row's height, in hundredths of a millimetre.
    virtual int rowHeight(int row) = 0;

    // The used area's values and number formats (see TypedCells).
    TypedCells typedCells() { return typedCells(0, std::numeric_limits<int>::max()); }
    // A block of them: rowCount rows of the used area from firstRow on (fewer at its
    // end), each as wide as the used area, the formats in the block's own rows (its
    // first row is row 0). The first row's texts and the columns' widths come with the
    // block that starts at row 0 only.
    virtual TypedCells typedCells(int firstRow, int rowCount) = 0;
    // How many rows and columns the used area spans; 0 and 0 for an empty sheet.
    struct Extent {
        int rows = 0;
        int columns = 0;
    };
    virtual Extent usedExtent() = 0;
    // Writes values from (firstColumn, firstRow) on, each with its number format; a
    // format range lies in the same coordinates as the rows. Numbers stay numbers, a
    // text is never read as a number, an invalid value leaves its cell empty.
    virtual void setTypedCells(int firstRow, int firstColumn, const TypedCells& cells) = 0;
    // Sets the widths of the first columns, in hundredths of a millimetre; a column of
    // width 0 keeps its own.
    virtual void setColumnWidths(const QList<int>& widths) = 0;
    // Removes the rows from firstRow to the end of the used area, those below moving up:
    // what a file left that the join stopped inside.
    virtual void removeRowsFrom(int firstRow) = 0;
    // Makes this sheet a copy of a sheet of a file, whole (values with their formats,
    // cell styles, row heights, merged cells), with each formula's value in its place
    // and no link left to the file. The office loads the file itself.
    struct FileSheet {
        QString url;
        QString sheetName;
        QString filterName; // as the office detected it when it opened the file
        QString filterOptions;
        QList<NumberFormatRange> formulaFormats; // set again after the copy
        int dateOrigin = 0;                      // the file's, which its dates are moved from
    };
    virtual void copyValuesOf(const FileSheet& source) = 0;
    // Counts the cells that hold something, and measures the texts longer than
    // longerThan characters.
    virtual SheetContent content(qsizetype longerThan) = 0;

    // How many rows and columns a sheet of this document can hold.
    struct Limits {
        int rows = 0;
        int columns = 0;
        int sheets = 0; // in a document
    };
    virtual Limits limits() = 0;
};

class Document {
public:
    virtual ~Document() = default;
    virtual void getCurrentController() = 0;       // fails when the document has no view
    virtual std::shared_ptr<Frame> getFrame() = 0; // the controller's frame
    virtual std::shared_ptr<Sheet> getByIndex(int index) = 0;
    virtual std::shared_ptr<Sheet> getByName(const QString& name) = 0;
    virtual QStringList getElementNames() = 0; // every sheet's name, in order
    // The filter the office opened the document with, and its options.
    virtual QPair<QString, QString> filter() = 0;
    // False when the office read the file it opened only in part: a damaged file that
    // it read as far as it could, without a word.
    virtual bool readWhole() = 0;
    virtual void moveByName(const QString& name, int position) = 0;
    virtual void insertNewByName(const QString& name, int position) = 0;
    virtual void removeByName(const QString& name) = 0;
    // While a join writes formats cell block by cell block, keeping undo data costs
    // more the larger the sheet grows; the user gets the document with undo on.
    virtual void setUndoEnabled(bool enabled) = 0;
    virtual void storeToURL(const QString& url, const PropertyList& arguments) = 0;
    virtual void close() = 0;
    // Makes the first sheet the one the document opens on, stored or shown.
    virtual void activateFirstSheet() = 0;
    // Shows the window of a document made hidden, on top of the others.
    virtual void show() = 0;
    // The title the office shows for the document ("Untitled 1").
    virtual QString title() = 0;
    // A title of the join's own, shown where the office shows titles (a partial result
    // says so).
    virtual void setTitle(const QString& title) = 0;
};

class DispatchHelper {
public:
    virtual ~DispatchHelper() = default;
    virtual void executeDispatch(Frame& frame, const QString& command, const QString& target,
                                 int searchFlags, const PropertyList& arguments) = 0;
};

class Desktop {
public:
    virtual ~Desktop() = default;
    // nullptr when the file opened as something that is not a spreadsheet.
    virtual std::shared_ptr<Document> loadComponentFromURL(const QString& url,
                                                           const QString& target, int searchFlags,
                                                           const PropertyList& arguments) = 0;
};

class ServiceManager {
public:
    virtual ~ServiceManager() = default;
    virtual std::shared_ptr<Desktop> createDesktop() = 0;
    virtual std::shared_ptr<DispatchHelper> createDispatchHelper() = 0;
};

// The one connection to the office for the life of the program. Its calls may come
// from any thread; reaching the office is done by one thread at a time, and a thread
// that wants it meanwhile waits for the same office.
class Office {
public:
    virtual ~Office() = default;
    // While a flag is watched, a wait for the office gives up soon after the flag is
    // set, with StopRequestedError. nullptr watches none.
    void watchStopFlag(const StopFlag* flag) { m_stopFlag.store(flag); }
    // For the program's end: from now on every wait for the office gives up at once.
    void stopWaiting() { m_ending.request(); }
    // For the program's end when what the office works on is thrown away (a store
    // under way when a signal came): a private office is ended at once, and a call
    // waiting for it fails; the user's own office is left as it is. Any thread.
    virtual void endIfPrivate() { stopWaiting(); }
    // Reaches the office within the time given (starting it when none answers);
    // throws when it cannot. serviceManager() does this with a generous limit.
    virtual void connect(int timeoutMs) = 0;
    // Reaches the office, starting it or reconnecting when it has gone away;
    // throws when it cannot be reached in time. After a wait gave up, the next ones
    // are short until the office answers or the next piece of work begins.
    virtual std::shared_ptr<ServiceManager> serviceManager() = 0;
    // A new piece of work (a join) begins: an office that did not answer before is
    // waited for in full again, once (see serviceManager).
    virtual void beginWork() {}
    // A headless office cannot show documents: results are then loaded hidden.
    virtual bool isHeadless() const = 0;

protected:
    bool stopRequested() const {
        const StopFlag* flag = m_stopFlag.load();
        return m_ending.requested() || (flag && flag->requested());
    }

private:
    std::atomic<const StopFlag*> m_stopFlag{nullptr};
    StopFlag m_ending;
};

// True when the office would refuse a new sheet of this name: sheet names are
// unique regardless of letter case.
bool SheetNameTaken(Document& document, const QString& name);

// What a step reports when the office objects it needs were never obtained.
inline constexpr char NoOffice[] = "The office suite could not be reached.";

// The object a step needs; a step whose object an earlier failed step never made
// fails in turn, with this description.
template <typename T> T& Need(const std::shared_ptr<T>& object, const char* description) {
    if (!object)
        throw OrrindaleError(QString::fromUtf8(description));
    return *object;
}

// The file URL of a local path, every special character encoded.
QString FileUrl(const QString& path);

} // namespace Calc

// The sizes of the office's sheets, well known, for when a sheet cannot be asked.
inline constexpr Calc::Sheet::Limits KnownLimits{1048576, 1024, 10000};

// Rows are handed to and read from the office in blocks of this many cells at most. A
// block's cells are its rows times its widest row, so one wide row never widens
// thousands of others.
inline constexpr int MaxCellsPerBlock = 50000;

// A cell text longer than this is more than some file formats hold (Excel's 32,767
// characters): such cells are counted, so a store can say what it would cut.
inline constexpr qsizetype LongCellLength = 32767;
