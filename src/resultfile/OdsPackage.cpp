/*
 * Builds the finished package once the rows are all written. commit ends the last sheet, finishes
 * the deflated file of rows, and lays content.xml out as a list of deflated pieces: the head with
 * the first sheet's start, each sheet's held first row, its stretch of the row file, and the
 * closing tags. ContentSource hands that list to libzip through a function source that says the
 * data is deflated already, so libzip stores it unchanged. The package holds the media type first
 * and uncompressed, then the manifest, then content.xml; zip_close writes it all at the end.
 */
#include "resultfile/OdsFile.h"

#include "common/Errors.h"
#include "resultfile/DeflatingFile.h"

#include <zip.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <utility>

// The package: content.xml put together around the deflated rows, the media type and
// the manifest, packed with libzip.
namespace {
constexpr char MimeType[] = "application/vnd.oasis.opendocument.spreadsheet";
constexpr char Manifest[] =
    "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
    "<manifest:manifest xmlns:manifest=\"urn:oasis:names:tc:opendocument:xmlns:manifest:1.0\" "
    "manifest:version=\"1.2\">\n"
    " <manifest:file-entry manifest:full-path=\"/\" manifest:version=\"1.2\" "
    "manifest:media-type=\"application/vnd.oasis.opendocument.spreadsheet\"/>\n"
    " <manifest:file-entry manifest:full-path=\"content.xml\" manifest:media-type=\"text/xml\"/>\n"
    "</manifest:manifest>\n";

// content.xml, deflated already, as libzip reads it: pieces deflated at the end (the
// styles, each sheet's start), and stretches of the file of deflated rows between
// them, which are never copied. libzip takes deflated data as it is when the source
// says so, with the size and CRC of what it holds.
struct ContentSource {
    // In order. A piece with data holds its deflated bytes in memory; a piece without data is a
    // stretch of the row file that starts at its from.
    std::vector<DeflatedPiece> pieces;
    QFile file;
    // The read position, as a piece and a byte offset within it. OPEN sets it back to the start,
    // so libzip can read the content again from the beginning.
    size_t piece = 0;
    qint64 offset = 0; // within the piece
    // Filled in by failed, and handed to libzip when it asks with ZIP_SOURCE_ERROR.
    zip_error_t error{};

    explicit ContentSource(const QString& path) : file(path) { zip_error_init(&error); }
    ~ContentSource() { zip_error_fini(&error); }

    // Fills out with up to length bytes, crossing from piece to piece, and returns the count. The
    // count is short only at the end, and it is 0 once all pieces are given. For example, with 30
    // bytes left in one piece and length 100, it gives those 30 and then 70 from the next piece.
    zip_int64_t read(char* out, zip_uint64_t length) {
        zip_uint64_t given = 0;
        while (given < length && piece < pieces.size()) {
            const DeflatedPiece& at = pieces[piece];
            const qint64 wanted =
                std::min<qint64>(static_cast<qint64>(length - given), at.deflatedSize() - offset);
            if (!at.data.isEmpty()) {
                std::memcpy(out + given, at.data.constData() + offset, static_cast<size_t>(wanted));
            } else if (wanted > 0) {
                // Seeks only when the file is not already where the stretch resumes, so reads that
                // follow on within one stretch never seek.
                if (file.pos() != at.from + offset && !file.seek(at.from + offset))
                    return failed(ZIP_ER_SEEK);
                if (file.read(out + given, wanted) != wanted)
                    return failed(ZIP_ER_READ);
            }
            given += static_cast<zip_uint64_t>(wanted);
            offset += wanted;
            // A piece whose deflated size is 0 ends as soon as it is reached, and is passed over.
            if (offset == at.deflatedSize()) {
                ++piece;
                offset = 0;
            }
        }
        return static_cast<zip_int64_t>(given);
    }
    // Records the libzip code with the system's errno and returns -1, which libzip takes as a
    // failure.
    zip_int64_t failed(int code) {
        zip_error_set(&error, code, errno);
        return -1;
    }

    static zip_int64_t callback(void* user, void* data, zip_uint64_t length,
                                zip_source_cmd_t command) {
        ContentSource& source = *static_cast<ContentSource*>(user);
        switch (command) {
        case ZIP_SOURCE_OPEN:
            source.piece = 0;
            source.offset = 0;
            return source.file.open(QIODevice::ReadOnly) ? 0 : source.failed(ZIP_ER_OPEN);
        case ZIP_SOURCE_READ:
            return source.read(static_cast<char*>(data), length);
        case ZIP_SOURCE_CLOSE:
            source.file.close();
            return 0;
        // The sizes are the sums over the pieces, and the CRC is that of all the uncompressed
        // bytes together. Naming deflate as the method is what makes libzip copy the bytes without
        // deflating them again.
        case ZIP_SOURCE_STAT: {
            auto* stat = static_cast<zip_stat_t*>(data);
            zip_stat_init(stat);
            stat->size = 0;
            stat->comp_size = 0;
            for (const DeflatedPiece& at : source.pieces) {
                stat->size += static_cast<zip_uint64_t>(at.size);
                stat->comp_size += static_cast<zip_uint64_t>(at.deflatedSize());
            }
            stat->crc = JoinedCrc(source.pieces);
            stat->comp_method = ZIP_CM_DEFLATE;
            stat->valid |= ZIP_STAT_SIZE | ZIP_STAT_COMP_SIZE | ZIP_STAT_CRC | ZIP_STAT_COMP_METHOD;
            return sizeof(zip_stat_t);
        }
        case ZIP_SOURCE_ERROR:
            return zip_error_to_data(&source.error, data, length);
        case ZIP_SOURCE_FREE:
            return 0;
        // Only the commands listed are answered. Any other command gets ZIP_ER_OPNOTSUPP below.
        case ZIP_SOURCE_SUPPORTS:
            return zip_source_make_command_bitmap(ZIP_SOURCE_OPEN, ZIP_SOURCE_READ,
                                                  ZIP_SOURCE_CLOSE, ZIP_SOURCE_STAT,
                                                  ZIP_SOURCE_ERROR, ZIP_SOURCE_FREE, -1);
        default:
            zip_error_set(&source.error, ZIP_ER_OPNOTSUPP, 0);
            return -1;
        }
    }
};
} // namespace

// m_failed is checked before anything else, so a file with lost rows is never packed.
void OdsFile::commit() {
    // A block that failed is not in the XML: packed, the file would be well-formed but
    // short of rows, and look whole.
    if (m_failed)
        failWith(QStringLiteral("The .ods file could not be written"),
                 QStringLiteral("rows written before could not be kept"));
    // The last sheet is ended, and check is run, before the row file is finished. After finish,
    // each sheet's piece is taken from m_content.pieces().
    endSheet();
    check();
    QString unwritten;
    if (!m_content.finish(&unwritten))
        failWith(QStringLiteral("The .ods file could not be written"), unwritten);

    // content.xml: the styles and each sheet's start, known now, around the rows.
    ContentSource source(m_content.fileName());
    // text is what stands before each sheet's start: the head for the first sheet, and the end of
    // the previous table for the others. With two sheets the pieces run head+start1, rows1,
    // </table:table>+start2, rows2, then the closing piece.
    QString text = head();
    for (const Sheet& sheet : std::as_const(m_sheets)) {
        source.pieces.push_back(DeflatePiece((text + sheetStart(sheet)).toUtf8(), false));
        if (!sheet.firstRow.isEmpty())
            source.pieces.push_back(DeflatePiece(sheet.firstRow, false));
        // sheet.piece indexes the row file's pieces, and that stretch is read from the file when
        // libzip asks for it.
        source.pieces.push_back(m_content.pieces()[static_cast<size_t>(sheet.piece)]);
        text = QStringLiteral("</table:table>");
    }
    source.pieces.push_back(DeflatePiece(
        (text + QStringLiteral("</office:spreadsheet></office:body></office:document-content>"))
            .toUtf8(),
        true));

    int error = 0;
    // ZIP_TRUNCATE replaces any file already at the path. Nothing is written there until
    // zip_close.
    zip_t* package =
        zip_open(QFile::encodeName(m_path).constData(), ZIP_CREATE | ZIP_TRUNCATE, &error);
    if (!package) {
        zip_error_t said;
        zip_error_init_with_code(&said, error);
        const QString reason = QString::fromUtf8(zip_error_strerror(&said));
        zip_error_fini(&said);
        failWith(QStringLiteral("The .ods file could not be written"), reason);
    }
    // The reason is read before zip_discard, because discarding frees the archive that
    // zip_strerror reads from.
    const auto give = [&] {
        const QString reason = QString::fromUtf8(zip_strerror(package));
        zip_discard(package);
        failWith(QStringLiteral("The .ods file could not be written"), reason);
    };
    // The media type first and stored as it is: how a reader knows the package.
    zip_source_t* mime = zip_source_buffer(package, MimeType, sizeof MimeType - 1, 0);
    const zip_int64_t mimeEntry =
        mime ? zip_file_add(package, "mimetype", mime, ZIP_FL_ENC_UTF_8) : -1;
    if (mimeEntry < 0 || zip_set_file_compression(package, mimeEntry, ZIP_CM_STORE, 0) != 0)
        give();
    zip_source_t* manifest = zip_source_buffer(package, Manifest, sizeof Manifest - 1, 0);
    if (!manifest || zip_file_add(package, "META-INF/manifest.xml", manifest, ZIP_FL_ENC_UTF_8) < 0)
        give();
    // source lives in this function. zip_close, further down, is where libzip reads it, so it is
    // still alive when it is used.
    zip_source_t* content = zip_source_function(package, ContentSource::callback, &source);
    const zip_int64_t contentEntry =
        content ? zip_file_add(package, "content.xml", content, ZIP_FL_ENC_UTF_8) : -1;
    // libzip takes ownership of a source only when it is added, so a source that failed to be
    // added is freed here.
    if (content && contentEntry < 0)
        zip_source_free(content);
    if (contentEntry < 0)
        give();
    // errno is cleared so that a value found after zip_close comes from the close. A system error
    // is reported in preference to libzip's own text.
    errno = 0;
    if (zip_close(package) != 0) {
        const int system = errno;
        const QString reason =
            system != 0 ? SystemReason(system) : QString::fromUtf8(zip_strerror(package));
        zip_discard(package);
        failWith(QStringLiteral("The .ods file could not be written"), reason);
    }
}
