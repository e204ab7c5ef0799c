#pragma once

#include "join/JoinDriver.h"

class QTextStream;
struct OutputFormat;
namespace Calc {
class Document;
}

// Whether a join's result may be stored at all: never an unfinished join, an empty
// one, or one the format would cut. Says why not on err.
bool WorthStoring(const JoinDriver::Result& result, const OutputFormat& format, QTextStream& err);

// Stores the result as output: beside it under a short name first, then renamed over
// it, so a failed store never costs an existing file. Says why on err when it fails.
bool StoreResult(Calc::Document& document, const QString& output, const OutputFormat& format,
                 QTextStream& err);
