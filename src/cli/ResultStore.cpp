/*
 * Saves a finished join's result without ever leaving a half-written output. WorthStoring first
 * decides whether the result may be stored at all. StoreResult or PlaceWrittenResult then passes
 * through placeResult, which has the file written in the private folder, copies it beside the
 * output, and renames the copy over the output. A stop request or any failure leaves the existing
 * output untouched, and every temporary file is removed.
 */
#include "cli/ResultStore.h"

#include "calc/Calc.h"
#include "common/Errors.h"
#include "common/PrivateFolder.h"
#include "join/OutputFormat.h"

#include <QFileInfo>
#include <QTextStream>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <unistd.h>

namespace {
// The copy reads and writes 1 MiB at a time, and a stop is checked once per chunk.
constexpr qsizetype CopyChunk = 1 << 20;

// The store was asked to stop; nothing is said, the caller says it.
struct StoreStopped {};

// Owns one descriptor and closes it when destroyed, so every throw in copyFile still closes both
// files. It cannot be copied, so only one owner ever closes it.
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
        // m_fd is set to -1 afterwards so the destructor does not close the descriptor a second
        // time.
        const int result = ::close(m_fd);
        m_fd = -1;
        return result;
    }

private:
    int m_fd;
};

// Copies from into a new file to, with the system's reason when it cannot.
void copyFile(const QString& from, const QString& to, const std::function<bool()>& stopped) {
    // O_CLOEXEC keeps the descriptor from passing into any process started while the copy runs.
    const FileDescriptor in(::open(QFile::encodeName(from).constData(), O_RDONLY | O_CLOEXEC));
    if (in.get() < 0)
        throw OrrindaleError(SystemReason(errno));
    FileDescriptor out(
        ::open(QFile::encodeName(to).constData(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666));
    if (out.get() < 0)
        throw OrrindaleError(SystemReason(errno));
    QByteArray buffer(CopyChunk, Qt::Uninitialized);
    while (true) {
        // A stop throws before the next read, leaving a partial staging file that placeResult
        // removes.
        if (stopped())
            throw StoreStopped();
        const ssize_t got = ::read(in.get(), buffer.data(), buffer.size());
        // A read interrupted by a signal is retried rather than taken as a failure.
        if (got < 0 && errno == EINTR)
            continue;
        if (got < 0)
            throw OrrindaleError(SystemReason(errno));
        if (got == 0)
            break;
        // write may take only part of a chunk. For example, if got is 1048576 and write returns
        // 65536, the next write starts at offset 65536 with 983040 bytes left.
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
} // namespace

QString OutputFolderProblem(const QString& output) {
    // A relative output such as "out/joined.ods" resolves against the working directory.
    const QString folder = QFileInfo(output).absolutePath();
    if (!QFileInfo(folder).isDir())
        return QStringLiteral("the folder %1 for the output does not exist.").arg(folder);
    // Both write and search permission on the folder are needed to create the staging file and
    // rename it there.
    if (::access(QFile::encodeName(folder).constData(), W_OK | X_OK) != 0)
        return QStringLiteral("the folder %1 for the output cannot be written: %2.")
            .arg(folder, SystemReason(errno));
    return {};
}

bool WorthStoring(const JoinResult& result, const OutputFormat& format, QTextStream& err) {
    // These cases return false without a message, because the caller reports a stop, a lost office
    // or a missing document itself.
    if (result.stopped || result.officeLost || (!result.document && !result.fileWritten))
        return false;
    if (result.extent.cellsWritten == 0) {
        err << "orrindale: no input contributed a cell; nothing was stored.\n";
        return false;
    }
    // What the join's sheet could not hold is not stored as if it were whole.
    const JoinExtent& extent = result.extent;
    // When both counts are nonzero, the message reports only the rows left out past the last row.
    if (extent.rowsLeftOut > 0 || extent.rowsCut > 0) {
        err << "orrindale: the result does not fit a sheet: "
            << (extent.rowsLeftOut > 0
                    ? QStringLiteral("%1 rows past its last").arg(extent.rowsLeftOut)
                    : QStringLiteral("%1 rows past its last column").arg(extent.rowsCut))
            << ", from " << extent.firstLoss << " on; nothing was stored (a .csv result holds "
            << "every row and cell)\n";
        return false;
    }
    const QString shortfall = FormatShortfall(format, result.extent);
    if (!shortfall.isEmpty()) {
        err << "orrindale: " << shortfall << "\n";
        return false;
    }
    return true;
}

QString WrittenResultPath(const OutputFormat& format) {
    // format.suffix carries no dot, so a suffix of "ods" gives PrivateFolder()/result.ods.
    return PrivateFolder() + QStringLiteral("/result.") + format.suffix;
}

namespace {
// Has the result stored into `stored`, in the private folder, then copies it beside
// output and renames the copy over it.
bool placeResult(const std::function<void(const QString& stored)>& store, const QString& output,
                 const OutputFormat& format, QTextStream& err,
                 const std::function<bool()>& stopped) {
    const QFileInfo target(output);
    // This is checked before anything is written, so the message can say whether an earlier output
    // was kept. A dangling link also counts as existing.
    const bool existed = target.exists() || target.isSymLink();
    const QString stored = WrittenResultPath(format);
    // The staging file sits in the output's own folder so the final rename happens within one
    // filesystem. The process id keeps runs that write to the same folder apart.
    const QString staging =
        target.absolutePath() + QStringLiteral("/.orrindale-%1.part").arg(::getpid());
    // After a kill, the watcher removes the copy beside the output.
    RemoveOnExit(staging);
    bool done = false;
    try {
        store(stored);
        copyFile(stored, staging, stopped);
        // A stop that arrives after the copy still prevents the rename, so the output is not
        // replaced.
        if (stopped())
            throw StoreStopped();
        if (::rename(QFile::encodeName(staging).constData(),
                     QFile::encodeName(target.absoluteFilePath()).constData()) != 0)
            throw OrrindaleError(SystemReason(errno));
        done = true;
    } catch (const OrrindaleError& e) {
        err << "orrindale: the result could not be stored: " << e.description();
        if (existed)
            err << " (" << output << " was kept as it was)";
        err << "\n";
    } catch (const StoreStopped&) {
        // Said by the caller, which knows why.
    }
    // The private copy is always removed. The staging file is removed only on failure, because
    // after a successful rename it has become the output.
    QFile::remove(stored);
    if (!done)
        QFile::remove(staging);
    ForgetRemoveOnExit(staging);
    return done;
}
} // namespace

bool StoreResult(Calc::Document& document, const QString& output, const OutputFormat& format,
                 QTextStream& err, const std::function<bool()>& stopped) {
    return placeResult(
        [&](const QString& stored) {
            // Overwrite is set because a result file from an earlier store may still be in the
            // private folder.
            Calc::PropertyList arguments{
                Calc::NewPropertyValue(QStringLiteral("FilterName"), format.filter),
                Calc::NewPropertyValue(QStringLiteral("Overwrite"), true)};
            if (!format.options.isEmpty())
                arguments.append(
                    Calc::NewPropertyValue(QStringLiteral("FilterOptions"), format.options));
            document.storeToURL(Calc::FileUrl(stored), arguments);
        },
        output, format, err, stopped);
}

bool PlaceWrittenResult(const QString& output, const OutputFormat& format, QTextStream& err,
                        const std::function<bool()>& stopped) {
    // The join has already written the file at WrittenResultPath, so the store step does nothing.
    return placeResult([](const QString&) {}, output, format, err, stopped);
}
