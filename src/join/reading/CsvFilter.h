#pragma once

// The office's CSV filter, as the export and the command line's .csv output use it.
inline const char* const CsvFilterName = "Text - txt - csv (StarCalc)";
// Comma, double quote, UTF-8, from line 1.
inline const char* const CsvFilterOptions = "44,34,76,1";
