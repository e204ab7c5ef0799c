#include "join/OutputFile.h"

#include "calc/Calc.h"
#include "common/Errors.h"
#include "common/PrivateFolder.h"
#include "join/JoinTypes.h"
#include "reading/CsvFilter.h"
#include "reading/TextInput.h"
#include "resultfile/XlsxFile.h"

#include <QFile>
#include <QFileInfo>
#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {
// What each kind is to the office and what one sheet of it holds (0: no limit of the
// kind's own).
struct KindFacts {
    OutputFile::Kind kind;
    const char* suffix;
    const char* filter;
    const char* filterOptions;
    int maxRows;
    int maxColumns;
    qsizetype maxCellLength;
    int sheetNameLimit;
    // A plain join can write the file itself (see ResultFile and CsvResult).
    bool joinCanWrite;
};

const KindFacts Kinds[] = {
    {OutputFile::Kind::Csv, "csv", CsvFilterName, CsvFilterOptions, 0, 0, 0, 0, true},
    {OutputFile::Kind::Ods, "ods", "calc8", "", 0, 0, 0, 0, true},
    {OutputFile::Kind::Xlsx, "xlsx", "Calc Office Open XML", "", 1048576, 16384, 32767, 31, true},
    {OutputFile::Kind::Xls, "xls", "MS Excel 97", "", 65536, 256, 32767, 31, false},
};

const KindFacts& FactsOf(OutputFile::Kind kind) {
    return *std::find_if(std::cbegin(Kinds), std::cend(Kinds),
                         [kind](const KindFacts& facts) { return facts.kind == kind; });
}

constexpr qsizetype CopyChunk = 1 << 20;

// The store was asked to stop; nothing is said, the caller says it.
struct StoreStopped {};

class FileDescriptor {
public:
    explicit FileDescriptor(int fd) : m_fd(fd) {}
    ~FileDescriptor() {
        if (m_fd >= 0)
            ::close(m_fd);
    }
    FileDescriptor(const FileDescriptor&) = delete;
    FileDescriptor& operator=(const FileDescriptor&) = delete;
    int get() const { return m_fd; }
    // Closes now, for the error a close may report.
    int close() {
        const int result = ::close(m_fd);
        m_fd = -1;
        return result;
    }

private:
    int m_fd;
};

// Copies from into a new file to, with the system's reason when it cannot.
void copyFile(const QString& from, const QString& to, const std::function<bool()>& stopped) {
    const FileDescriptor in(::open(QFile::encodeName(from).constData(), O_RDONLY | O_CLOEXEC));
    if (in.get() < 0)
        throw OrrindaleError(SystemReason(errno));
    FileDescriptor out(
        ::open(QFile::encodeName(to).constData(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666));
    if (out.get() < 0)
        throw OrrindaleError(SystemReason(errno));
    QByteArray buffer(CopyChunk, Qt::Uninitialized);
    while (true) {
        if (stopped())
            throw StoreStopped();
        const ssize_t got = ::read(in.get(), buffer.data(), buffer.size());
        if (got < 0 && errno == EINTR)
            continue;
        if (got < 0)
            throw OrrindaleError(SystemReason(errno));
        if (got == 0)
            break;
        for (ssize_t done = 0; done < got;) {
            const ssize_t written = ::write(out.get(), buffer.constData() + done, got - done);
            if (written < 0 && errno == EINTR)
                continue;
            if (written < 0)
                throw OrrindaleError(SystemReason(errno));
            done += written;
        }
    }
    // A full disk may only show when the data reaches it.
    if (::fsync(out.get()) != 0 || out.close() != 0)
        throw OrrindaleError(SystemReason(errno));
}

// The permissions a new file of this process gets: read and write for whom the umask
// allows. Read from the system, since setting the umask to learn it is not safe while
// other threads make files.
mode_t NewFileMode() {
    mode_t mask = 022;
    QFile status(QStringLiteral("/proc/self/status"));
    if (status.open(QIODevice::ReadOnly)) {
        for (const QByteArray& line : status.readAll().split('\n')) {
            if (line.startsWith("Umask:"))
                mask = static_cast<mode_t>(line.mid(6).trimmed().toUInt(nullptr, 8));
        }
    }
    return 0666 & ~mask;
}

// Moves from to to when both are on one file system, as a new file made there would
// be: with a new file's permissions, and on the disk before it takes the output's
// place. False when it cannot be moved (another file system): then it is copied.
bool moveFile(const QString& from, const QString& to) {
    const QByteArray target = QFile::encodeName(to);
    if (::rename(QFile::encodeName(from).constData(), target.constData()) != 0)
        return false;
    const FileDescriptor moved(::open(target.constData(), O_RDONLY | O_CLOEXEC));
    if (moved.get() < 0 || ::fchmod(moved.get(), NewFileMode()) != 0 || ::fsync(moved.get()) != 0)
        throw OrrindaleError(SystemReason(errno));
    return true;
}
} // namespace

std::optional<OutputFile> OutputFile::Named(const QString& path, bool replace) {
    const QString suffix = QFileInfo(path).suffix().toLower();
    for (const KindFacts& facts : Kinds) {
        if (suffix == QLatin1String(facts.suffix))
            return OutputFile(path, facts.kind, replace);
    }
    return std::nullopt;
}

int OutputFile::sheetNameLimit() const {
    return FactsOf(m_kind).sheetNameLimit;
}

bool OutputFile::writtenByJoin(const JoinRequest& request) const {
    if (!FactsOf(m_kind).joinCanWrite)
        return false;
    // One sheet keeping types is written so into .ods and .xlsx; a typed workbook is
    // copied sheet by sheet by the office, whole with its styles.
    if (request.options.keepTypes)
        return request.mode == JoinMode::OneSheet && (m_kind == Kind::Ods || m_kind == Kind::Xlsx);
    if (request.mode == JoinMode::Workbook)
        return m_kind != Kind::Csv &&
               (m_kind != Kind::Xlsx || request.paths.size() < XlsxFile::sheetsWithinOpenFiles());
    return true;
}

QString OutputFile::privatePath() const {
    return PrivateFolder() + QStringLiteral("/result.") + QLatin1String(FactsOf(m_kind).suffix);
}

bool OutputFile::isFolder() const {
    return QFileInfo(m_path).isDir();
}

bool OutputFile::existsUnreplaceable() const {
    const QFileInfo target(m_path);
    return (target.exists() || target.isSymLink()) && !m_replace;
}

QString OutputFile::folderProblem() const {
    const QString folder = QFileInfo(m_path).absolutePath();
    if (!QFileInfo(folder).isDir())
        return QStringLiteral("the folder %1 for the output does not exist.").arg(folder);
    if (::access(QFile::encodeName(folder).constData(), W_OK | X_OK) != 0)
        return QStringLiteral("the folder %1 for the output cannot be written: %2.")
            .arg(folder, SystemReason(errno));
    return {};
}

bool OutputFile::worthStoring(const JoinResult& result, QString& why) const {
    why.clear();
    if (result.stopped || result.officeLost || (!result.document && !result.fileWritten))
        return false;
    if (result.extent.cellsWritten == 0) {
        why = QStringLiteral("no input contributed a cell; nothing was stored.");
        return false;
    }
    // What the join's sheet could not hold is not stored as if it were whole.
    const JoinExtent& extent = result.extent;
    if (extent.rowsLeftOut > 0 || extent.rowsCut > 0) {
        why = QStringLiteral("the result does not fit a sheet: %1, from %2 on; nothing was "
                             "stored (a .csv result holds every row and cell)")
                  .arg(extent.rowsLeftOut > 0
                           ? QStringLiteral("%1 rows past its last").arg(extent.rowsLeftOut)
                           : QStringLiteral("%1 rows past its last column").arg(extent.rowsCut),
                       extent.firstLoss);
        return false;
    }
    why = shortfall(result.extent);
    return why.isEmpty();
}

bool OutputFile::place(Calc::Document* document, const std::function<bool()>& stopped,
                       QString& why) const {
    why.clear();
    const QFileInfo target(m_path);
    const bool existed = target.exists() || target.isSymLink();
    const QString made = privatePath();
    const QString staging =
        target.absolutePath() + QStringLiteral("/.orrindale-%1.part").arg(::getpid());
    // After a kill, the watcher removes the copy beside the output.
    RemoveOnExit(staging);
    bool done = false;
    try {
        if (document) {
            const KindFacts& facts = FactsOf(m_kind);
            Calc::PropertyList arguments{Calc::NewPropertyValue(QStringLiteral("FilterName"),
                                                                QString::fromUtf8(facts.filter)),
                                         Calc::NewPropertyValue(QStringLiteral("Overwrite"), true)};
            if (*facts.filterOptions)
                arguments.append(Calc::NewPropertyValue(QStringLiteral("FilterOptions"),
                                                        QString::fromUtf8(facts.filterOptions)));
            document->storeToURL(Calc::FileUrl(made), arguments);
        }
        if (!moveFile(made, staging))
            copyFile(made, staging, stopped);
        if (stopped())
            throw StoreStopped();
        if (::rename(QFile::encodeName(staging).constData(),
                     QFile::encodeName(target.absoluteFilePath()).constData()) != 0)
            throw OrrindaleError(SystemReason(errno));
        done = true;
    } catch (const OrrindaleError& e) {
        why = QStringLiteral("the result could not be stored: %1").arg(e.description());
        if (existed)
            why += QStringLiteral(" (%1 was kept as it was)").arg(m_path);
    } catch (const StoreStopped&) {
        // Said by the caller, which knows why.
    }
    QFile::remove(made);
    if (!done)
        QFile::remove(staging);
    ForgetRemoveOnExit(staging);
    return done;
}

bool JoinNeedsOffice(const JoinRequest& request) {
    const bool writtenByJoin = request.output && request.output->writtenByJoin(request);
    // Types kept need the office for the inputs' number formats, even from text. The
    // names tell: a list of 100,000 text files is not opened once more only for this.
    return !writtenByJoin || request.options.keepTypes ||
           !std::all_of(request.paths.cbegin(), request.paths.cend(), HasTextInputName);
}

QString OutputFile::shortfall(const JoinExtent& extent) const {
    const KindFacts& format = FactsOf(m_kind);
    const QString advice = QStringLiteral(" Nothing was stored; a .ods file holds it all.");
    const QString kind = QStringLiteral("A .%1 file").arg(QLatin1String(format.suffix));
    if (format.maxRows > 0) {
        qint64 lost = 0;
        for (const int rows : extent.sheetRows)
            lost += std::max(0, rows - format.maxRows);
        if (lost > 0)
            return QStringLiteral("%1 holds at most %2 rows in a sheet: %3 rows of the result "
                                  "would be lost.")
                       .arg(kind)
                       .arg(format.maxRows)
                       .arg(lost) +
                   advice;
    }
    if (format.maxColumns > 0) {
        const int widest =
            extent.sheetColumns.isEmpty()
                ? 0
                : *std::max_element(extent.sheetColumns.cbegin(), extent.sheetColumns.cend());
        if (widest > format.maxColumns)
            return QStringLiteral("%1 holds at most %2 columns in a sheet: the result has %3, "
                                  "and the cells of %4 columns would be lost.")
                       .arg(kind)
                       .arg(format.maxColumns)
                       .arg(widest)
                       .arg(widest - format.maxColumns) +
                   advice;
    }
    if (format.maxCellLength > 0) {
        qint64 cells = 0, characters = 0;
        for (const qsizetype length : extent.longCells) {
            if (length > format.maxCellLength) {
                ++cells;
                characters += length - format.maxCellLength;
            }
        }
        if (cells > 0)
            return QStringLiteral("%1 holds at most %2 characters in a cell: %3 cells of the "
                                  "result are longer, and %4 characters would be lost.")
                       .arg(kind)
                       .arg(format.maxCellLength)
                       .arg(cells)
                       .arg(characters) +
                   advice;
    }
    return {};
}
