// What libxlsxwriter alone costs to write the cells of a CSV file as an .xlsx file, as
// the join has it write them (every cell a text, rows as they come, the package made on
// close): the library's share of a text join into .xlsx, which no change of the join's
// own code can go below. The file is read whole first, outside the timing.
//
// usage: bench_xlsxwriter FILE.csv OUT.xlsx
#include "reading/TextInput.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QList>
#include <cstdio>
#include <xlsxwriter.h>

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    if (argc != 3) {
        std::fprintf(stderr, "usage: bench_xlsxwriter FILE.csv OUT.xlsx\n");
        return 2;
    }
    const std::optional<TextInput> input = ReadTextInput(QString::fromLocal8Bit(argv[1]));
    if (!input) {
        std::fprintf(stderr, "%s is not a text file\n", argv[1]);
        return 1;
    }
    QList<QList<QByteArray>> rows;
    qint64 cells = 0;
    TextInputRows reading(*input);
    while (reading.rowFollows()) {
        QList<QByteArray> row;
        for (const QString& cell : reading.next())
            row.append(cell.toUtf8());
        cells += row.size();
        rows.append(std::move(row));
    }

    QElapsedTimer timer;
    timer.start();
    lxw_workbook_options options{};
    options.constant_memory = LXW_TRUE;
    options.use_zip64 = LXW_TRUE;
    lxw_workbook* workbook = workbook_new_opt(argv[2], &options);
    lxw_worksheet* sheet = workbook ? workbook_add_worksheet(workbook, "Sheet1") : nullptr;
    if (!sheet)
        return 1;
    for (qsizetype r = 0; r < rows.size(); ++r) {
        for (qsizetype c = 0; c < rows[r].size(); ++c) {
            if (!rows[r][c].isEmpty())
                worksheet_write_string(sheet, static_cast<lxw_row_t>(r), static_cast<lxw_col_t>(c),
                                       rows[r][c].constData(), nullptr);
        }
    }
    const double written = timer.nsecsElapsed() / 1e9;
    const lxw_error closed = workbook_close(workbook);
    const double total = timer.nsecsElapsed() / 1e9;
    std::printf("libxlsxwriter alone, %lld cells: rows %.2f s, package on close %.2f s, "
                "total %.2f s\n",
                static_cast<long long>(cells), written, total - written, total);
    return closed == LXW_NO_ERROR ? 0 : 1;
}
