#include "join/OutputFile.h"

#include "calc/Calc.h"
#include "common/Errors.h"
#include "common/PrivateFolder.h"
#include "join/JoinTypes.h"
#include "reading/CsvFilter.h"
#include "reading/TextInput.h"
#include "resultfile/ResultFile.h"
#include "resultfile/XlsxFile.h"

#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>
#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/xattr.h>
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

// Copies from into the file open at out, with the system's reason when it cannot.
void copyFile(const QString& from, FileDescriptor& out, const std::function<bool()>& stopped) {
    const FileDescriptor in(::open(QFile::encodeName(from).constData(), O_RDONLY | O_CLOEXEC));
    if (in.get() < 0)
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

// Makes a new, empty file in folder under a name no other file has, never through a
// link, as any new file there is made (the umask's permissions, the folder's group);
// registered for removal after a kill before it exists. Its descriptor, open for
// writing; path is its name.
int makeStaging(const QString& folder, QString& path) {
    for (int attempt = 0;; ++attempt) {
        path = folder + QStringLiteral("/.orrindale-%1-%2.part")
                            .arg(::getpid())
                            .arg(QRandomGenerator::global()->generate(), 8, 16, QLatin1Char('0'));
        RemoveOnExit(path);
        const int fd = ::open(QFile::encodeName(path).constData(),
                              O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
        if (fd >= 0)
            return fd;
        const int error = errno;
        ForgetRemoveOnExit(path);
        if (error != EEXIST || attempt == 100)
            throw OrrindaleError(SystemReason(error));
    }
}

// Moves the file made in the private folder over the staging file when it would be the
// same as a copy there: on its file system, of the group a new file there gets, in a
// folder that gives new files no access list of their own; with the staging file's
// permissions, and on the disk. False when it is to be copied instead.
bool moveOver(const QString& made, const QString& staging, const FileDescriptor& stagingFile,
              const QString& folder) {
    struct stat from {};
    struct stat to {};
    if (::stat(QFile::encodeName(made).constData(), &from) != 0 ||
        ::fstat(stagingFile.get(), &to) != 0 || from.st_dev != to.st_dev ||
        from.st_gid != to.st_gid)
        return false;
    if (::getxattr(QFile::encodeName(folder).constData(), "system.posix_acl_default", nullptr, 0) >=
            0 ||
        (errno != ENODATA && errno != ENOTSUP))
        return false;
    const QByteArray target = QFile::encodeName(staging);
    if (::rename(QFile::encodeName(made).constData(), target.constData()) != 0)
        return false;
    // The file now there is the one moved, or it is no longer this join's to finish.
    const FileDescriptor moved(::open(target.constData(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC));
    struct stat now {};
    if (moved.get() < 0 || ::fstat(moved.get(), &now) != 0)
        throw OrrindaleError(SystemReason(errno));
    if (now.st_ino != from.st_ino || now.st_dev != from.st_dev)
        throw OrrindaleError(QStringLiteral("the file made beside it was replaced meanwhile"));
    if (::fchmod(moved.get(), to.st_mode & 07777) != 0 || ::fsync(moved.get()) != 0)
        throw OrrindaleError(SystemReason(errno));
    return true;
}

// Gives the staging file the output's name: over an existing output only when it may be
// replaced, so a file that appeared there meanwhile is kept.
void giveOutputName(const QString& staging, const QString& target, bool replace) {
    const QByteArray from = QFile::encodeName(staging);
    const QByteArray to = QFile::encodeName(target);
    if (replace) {
        if (::rename(from.constData(), to.constData()) != 0)
            throw OrrindaleError(SystemReason(errno));
        return;
    }
    if (::renameat2(AT_FDCWD, from.constData(), AT_FDCWD, to.constData(), RENAME_NOREPLACE) == 0)
        return;
    // A file system without the flag: a link fails as well where a file is.
    if (errno == EINVAL || errno == ENOSYS) {
        if (::link(from.constData(), to.constData()) == 0) {
            ::unlink(from.constData());
            return;
        }
    }
    if (errno == EEXIST)
        throw OrrindaleError(
            QStringLiteral("a file by that name was made by another program while the join ran"));
    throw OrrindaleError(SystemReason(errno));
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

std::optional<ResultFileFormat> OutputFile::resultFileFormat() const {
    switch (m_kind) {
    case Kind::Ods:
        return ResultFileFormat::Ods;
    case Kind::Xlsx:
        return ResultFileFormat::Xlsx;
    case Kind::Csv:
    case Kind::Xls:
        break;
    }
    return std::nullopt;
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
    QString staging;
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
        // Beside the output first, under a name of its own, so the output is replaced
        // whole or not at all; after a kill, the watcher removes it.
        FileDescriptor stagingFile(makeStaging(target.absolutePath(), staging));
        if (!moveOver(made, staging, stagingFile, target.absolutePath()))
            copyFile(made, stagingFile, stopped);
        if (stopped())
            throw StoreStopped();
        giveOutputName(staging, target.absoluteFilePath(), m_replace);
        done = true;
    } catch (const OrrindaleError& e) {
        why = QStringLiteral("the result could not be stored: %1").arg(e.description());
        if (existed || QFileInfo::exists(m_path))
            why += QStringLiteral(" (%1 was kept as it was)").arg(m_path);
    } catch (const StoreStopped&) {
        // Said by the caller, which knows why.
    }
    QFile::remove(made);
    if (!staging.isEmpty()) {
        if (!done)
            QFile::remove(staging);
        ForgetRemoveOnExit(staging);
    }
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
