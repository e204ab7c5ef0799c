/*
 * Deflates text into raw deflate pieces that can be laid end to end as one stream: either all at
 * once in memory (DeflatePiece), or on a worker thread that writes into a file (DeflatingFile).
 * The caller's write and endPiece hand blocks to give, which queues them under m_lock and waits
 * while too many bytes are waiting. deflateAll takes the blocks in order, deflates them and writes
 * the output through writeOut. The first failure is kept in m_failure, and from then on, queued
 * and later blocks are dropped. finish and the destructor both set m_ending and join the worker,
 * but only finish lets the queue empty first.
 */
#include "resultfile/DeflatingFile.h"

#include "common/Errors.h"

#include <zlib.h>

#include <cerrno>
#include <unistd.h>

namespace {
// What may wait to be deflated: a few of the blocks a result gathers before it writes.
constexpr qint64 MostWaiting = 4 << 20;
// The size of the stack buffer used by each pump. Output larger than this comes out in several
// calls to out.
constexpr int OutBlock = 256 << 10;

// A raw deflate stream at the fastest level: a result's XML is mostly markup, which packs
// well at any level.
struct Deflater {
    z_stream stream{};
    bool ready = false;
    Deflater() {
        // Negative window bits give raw deflate, with no header or trailer, so pieces can follow
        // one another. If init fails, ready stays false and the destructor skips deflateEnd.
        ready = deflateInit2(&stream, Z_BEST_SPEED, Z_DEFLATED, -MAX_WBITS, 8,
                             Z_DEFAULT_STRATEGY) == Z_OK;
    }
    ~Deflater() {
        if (ready)
            deflateEnd(&stream);
    }
    Deflater(const Deflater&) = delete;
    Deflater& operator=(const Deflater&) = delete;

    // Deflates the bytes, handing each block of output to `out`; flush is zlib's.
    template <typename Out> bool pump(const char* data, qint64 size, int flush, Out&& out) {
        unsigned char buffer[OutBlock];
        stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(data));
        stream.avail_in = static_cast<uInt>(size);
        // A full output buffer means deflate may have more to give, so it runs again. A buffer
        // left with room means all the input and the flush's output are out.
        do {
            stream.next_out = buffer;
            stream.avail_out = sizeof buffer;
            const int said = deflate(&stream, flush);
            if (said == Z_STREAM_ERROR)
                return false;
            if (!out(reinterpret_cast<const char*>(buffer),
                     qint64(sizeof buffer - stream.avail_out)))
                return false;
        } while (stream.avail_out == 0);
        return true;
    }
};
} // namespace

DeflatedPiece DeflatePiece(const QByteArray& text, bool last) {
    DeflatedPiece piece;
    piece.size = text.size();
    // The CRC is taken over the inflated text, for JoinedCrc to combine.
    piece.crc = static_cast<quint32>(
        crc32(0, reinterpret_cast<const Bytef*>(text.constData()), static_cast<uInt>(text.size())));
    Deflater deflater;
    // Z_SYNC_FLUSH ends the piece on a byte bound without ending the stream. Z_FINISH writes the
    // final block.
    const bool deflated = deflater.ready && deflater.pump(text.constData(), text.size(),
                                                          last ? Z_FINISH : Z_SYNC_FLUSH,
                                                          [&](const char* out, qint64 n) {
                                                              piece.data.append(out, n);
                                                              return true;
                                                          });
    if (!deflated)
        throw OrrindaleError(QStringLiteral("A part of the result could not be packed"));
    return piece;
}

quint32 JoinedCrc(const std::vector<DeflatedPiece>& pieces) {
    uLong crc = 0;
    // crc32_combine gives the CRC of two texts joined, from their CRCs and the second one's
    // length. Starting from 0, the first piece's own CRC comes out unchanged.
    for (const DeflatedPiece& piece : pieces)
        crc = crc32_combine(crc, piece.crc, static_cast<z_off_t>(piece.size));
    return static_cast<quint32>(crc);
}

DeflatingFile::DeflatingFile(const QString& path) : m_file(path) {
    if (!m_file.open(QIODevice::WriteOnly | QIODevice::Truncate | QIODevice::Unbuffered)) {
        m_openFailure = FileErrorReason(m_file);
        return;
    }
    // The first piece, which the worker fills. Each end of a piece pushes the next one.
    m_pieces.emplace_back();
    m_worker = std::thread([this] { deflateAll(); });
}

DeflatingFile::~DeflatingFile() {
    if (m_worker.joinable()) {
        {
            const std::lock_guard<std::mutex> locked(m_lock);
            m_ending = true;
            // Only the blocks not yet taken are dropped. The block the worker holds is still
            // finished.
            m_waiting.clear(); // a result given up: nothing more is deflated
        }
        m_changed.notify_all();
        m_worker.join();
    }
    m_file.close();
}

bool DeflatingFile::isOpen(QString* reason) const {
    if (reason)
        *reason = m_openFailure;
    return m_openFailure.isEmpty();
}

void DeflatingFile::write(QByteArray bytes) {
    if (!bytes.isEmpty())
        give(Block{std::move(bytes), false});
}

int DeflatingFile::endPiece() {
    give(Block{QByteArray(), true});
    // The first end returns 0 and the second returns 1. These are indices into pieces(), because
    // finish drops the empty piece that follows the last end.
    return m_piecesEnded++;
}

void DeflatingFile::give(Block block) {
    if (!m_worker.joinable())
        return;
    std::unique_lock<std::mutex> locked(m_lock);
    // The room is checked before the block is added. With 3 MiB waiting, a 2 MiB block still goes
    // in, making 5 MiB, and the next give waits until the worker has taken enough to fall below 4
    // MiB.
    m_changed.wait(locked, [&] { return m_waitingBytes < MostWaiting || !m_failure.isEmpty(); });
    if (!m_failure.isEmpty())
        return; // what follows a failure is not kept: the result is not made
    m_waitingBytes += block.bytes.size();
    m_waiting.push_back(std::move(block));
    locked.unlock();
    m_changed.notify_all();
}

bool DeflatingFile::finish(QString* reason) {
    // A second call finds the worker already joined. It skips the join and the pop, and gives the
    // same reason as before.
    const bool first = m_worker.joinable();
    if (first) {
        {
            const std::lock_guard<std::mutex> locked(m_lock);
            m_ending = true;
        }
        m_changed.notify_all();
        m_worker.join();
    }
    m_file.close();
    // A file that never opened reports that failure, ahead of any later one.
    const QString failed = m_openFailure.isEmpty() ? failure() : m_openFailure;
    if (reason)
        *reason = failed;
    if (!failed.isEmpty())
        return false;
    if (first)
        m_pieces.pop_back(); // the one begun after the last end, which holds nothing
    return true;
}

QString DeflatingFile::failure() const {
    const std::lock_guard<std::mutex> locked(m_lock);
    return m_failure;
}

// The worker: blocks in the order given, until the end is asked and none waits.
void DeflatingFile::deflateAll() {
    Deflater deflater;
    // The failure is recorded at once. The loop below still takes each block and drops it, so give
    // and finish can go on.
    if (!deflater.ready) {
        const std::lock_guard<std::mutex> locked(m_lock);
        m_failure = QStringLiteral("the deflater could not be made");
    }
    qint64 written = 0;
    for (;;) {
        Block block;
        {
            std::unique_lock<std::mutex> locked(m_lock);
            // The worker returns only once ending is asked and the queue is empty, so every block
            // given before finish is deflated.
            m_changed.wait(locked, [&] { return !m_waiting.empty() || m_ending; });
            if (m_waiting.empty())
                return;
            block = std::move(m_waiting.front());
            m_waiting.pop_front();
            m_waitingBytes -= block.bytes.size();
            // The block has already been taken off the queue, so skipping it still drains the
            // queue.
            if (!m_failure.isEmpty())
                continue;
        }
        // Wakes a give that is waiting for room.
        m_changed.notify_all();
        DeflatedPiece& piece = m_pieces.back();
        const auto out = [&](const char* data, qint64 size) {
            if (!writeOut(data, size))
                return false;
            written += size;
            return true;
        };
        bool done = true;
        if (block.endsPiece) {
            // A sync flush with no input ends the piece on a byte bound. `to` is set before
            // push_back, because push_back may move the vector out from under `piece`. The reset
            // then makes the next piece refer to nothing before it.
            done = deflater.pump(nullptr, 0, Z_SYNC_FLUSH, out);
            piece.to = written;
            DeflatedPiece next;
            next.from = written;
            m_pieces.push_back(next);
            done = done && deflateReset(&deflater.stream) == Z_OK;
        } else {
            // The CRC and the size are tallied over the inflated bytes as they arrive.
            piece.crc = static_cast<quint32>(
                crc32(piece.crc, reinterpret_cast<const Bytef*>(block.bytes.constData()),
                      static_cast<uInt>(block.bytes.size())));
            piece.size += block.bytes.size();
            done = deflater.pump(block.bytes.constData(), block.bytes.size(), Z_NO_FLUSH, out);
        }
        if (!done) {
            {
                const std::lock_guard<std::mutex> locked(m_lock);
                if (m_failure.isEmpty())
                    m_failure = QStringLiteral("its data could not be packed");
                // Emptying the queue and its count wakes a give blocked on room, which then sees
                // the failure.
                m_waiting.clear();
                m_waitingBytes = 0;
            }
            m_changed.notify_all();
        }
    }
}

// Written whole, or the system's reason kept: a disk that fills takes part of a block
// first and refuses the rest.
bool DeflatingFile::writeOut(const char* data, qint64 size) {
    while (size > 0) {
        // The write goes straight to the descriptor, which is why the file was opened unbuffered.
        const ssize_t taken = ::write(m_file.handle(), data, static_cast<size_t>(size));
        if (taken < 0 && errno == EINTR)
            continue;
        // A write that takes nothing is treated as a full disk.
        if (taken <= 0) {
            const std::lock_guard<std::mutex> locked(m_lock);
            if (m_failure.isEmpty())
                m_failure = SystemReason(taken < 0 ? errno : ENOSPC);
            return false;
        }
        // After a partial write, the rest is written from where it stopped.
        data += taken;
        size -= taken;
    }
    return true;
}
