#pragma once

#include <QString>
#include <QStringList>
#include <functional>
#include <optional>

enum class ResultFileFormat;
struct JoinExtent;
struct JoinRequest;
struct JoinResult;
namespace Calc {
class Document;
}

// The file a join's result is stored in, and every decision about it: its kind, read
// from its name's extension once; whether the join writes it itself or the office
// stores the result document; where it is made first, in the private folder; whether a
// result is worth storing; and placing it beside the output.
class OutputFile {
public:
    enum class Kind { Csv, Ods, Xlsx, Xls };

    // The output named path, of the kind its extension says (.csv, .ods, .xlsx, .xls in
    // any letter case); none for another extension. replace: an existing file may be
    // replaced (--force).
    static std::optional<OutputFile> Named(const QString& path, bool replace = false);

    const QString& path() const { return m_path; }
    Kind kind() const { return m_kind; }
    // A .csv file holds one sheet: it cannot take a workbook.
    bool holdsOneSheetOnly() const { return m_kind == Kind::Csv; }
    // The longest sheet name the kind keeps (31 for Excel's); 0: any. A workbook's
    // longer names are shortened, and told, by the join rather than by the store.
    int sheetNameLimit() const;

    // The format the join writes a spreadsheet file of this kind in (see ResultFile);
    // none for a .csv file, whose rows the join keeps itself (see CsvResult), and an .xls
    // file, which only the office stores.
    std::optional<ResultFileFormat> resultFileFormat() const;
    // Whether the join writes the file itself for request, and no result document is
    // made: a plain join (no Keep types) into .csv (one sheet), .ods or .xlsx (see
    // ResultFile), and one sheet keeping types into .ods or .xlsx. An .xlsx workbook
    // keeps a file open per sheet until it is written, so one of more files than the
    // process may keep open is the office's, as an .xls and a typed workbook are.
    bool writtenByJoin(const JoinRequest& request) const;
    // Where the result is made first, whoever makes it: a file of the private folder
    // named with the kind's extension.
    QString privatePath() const;

    // Checked before anything is joined. The output names a folder.
    bool isFolder() const;
    // It exists (a link that leads nowhere too: it is a file of the user's) and may not
    // be replaced.
    bool existsUnreplaceable() const;
    // Why the result cannot be stored there at all, in plain words: its folder is missing
    // or cannot be written. "" when it can.
    QString folderProblem() const;

    // Whether a join's result may be stored: never an unfinished join, an empty one, or
    // one the kind would cut. why: the sentence that says why not, or "" when there is
    // nothing to say (the join was stopped or lost its office: that was said).
    bool worthStoring(const JoinResult& result, QString& why) const;
    // What storing extent in this kind would cut, in one plain sentence that says how
    // much would be lost and that .ods holds it; "" when the kind holds it all.
    QString shortfall(const JoinExtent& extent) const;

    // Places the result as the output. A result document is first stored by the office
    // at privatePath(), where a file the join wrote is already. The file is then copied
    // beside the output under a short hidden name, flushed to the disk, and renamed over
    // the output, so a failed or stopped store never costs an existing file and leaves
    // nothing beside it. False when it was not placed, with why in the system's words
    // ("" when stopped() said so: nothing more is written then). The private file is
    // removed either way.
    bool place(Calc::Document* document, const std::function<bool()>& stopped, QString& why) const;

private:
    OutputFile(QString path, Kind kind, bool replace)
        : m_path(std::move(path)), m_kind(kind), m_replace(replace) {}

    QString m_path;
    Kind m_kind;
    bool m_replace;
};

// Whether a join needs the office at all: a result the join writes itself, from inputs
// that are all text files by their names (see HasTextInputName), needs none, so none is
// started and no profile made. The office's document and the office's stores need it,
// and so does a join keeping types (for the number formats). A workbook under a text
// name found among them is read by an office the join starts when it meets it.
bool JoinNeedsOffice(const JoinRequest& request);
