#pragma once

#include <QList>
#include <QStringList>

// Rows of cells, each cell's text as it appears: what the join writes into a sheet.
using CsvRows = QList<QStringList>;
