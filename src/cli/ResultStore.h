#pragma once

#include "join/JoinTypes.h"

#include <functional>

class QTextStream;
struct OutputFormat;
namespace Calc {
class Document;
}

// Why the result cannot be stored as output at all, in plain words, before anything is
// joined: its folder is missing or cannot be written. "" when it can.
QString OutputFolderProblem(const QString& output);

// Whether a join's result may be stored at all: never an unfinished join, an empty
// one, or one the format would cut. Says why not on err.
bool WorthStoring(const JoinResult& result, const OutputFormat& format, QTextStream& err);

// Stores the result as output. The office stores it in the private folder; the file is
// then copied beside output under a short name and renamed over it, so a failed or
// stopped store never costs an existing file and leaves nothing beside it, and a
// failure is told in the system's words ("No space left on device"). Once stopped()
// says so, nothing more is written and false is returned without a word.
bool StoreResult(Calc::Document& document, const QString& output, const OutputFormat& format,
                 QTextStream& err, const std::function<bool()>& stopped);

// Where the join writes a result itself (see JoinRequest::resultFile), in the
// private folder, named with the format's extension; PlaceWrittenResult copies it
// beside output and renames over it, as StoreResult does.
QString WrittenResultPath(const OutputFormat& format);
bool PlaceWrittenResult(const QString& output, const OutputFormat& format, QTextStream& err,
                        const std::function<bool()>& stopped);
