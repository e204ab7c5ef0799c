#pragma once

class QTextStream;

// Where the command line reads and writes: the process's own streams, or a test's.
struct Console {
    QTextStream& out;           // --help and --version
    QTextStream& err;           // progress, reports, messages
    QTextStream& in;            // the paths named by "-"
    bool errIsTerminal = false; // progress is then redrawn on one line
};

// Exit statuses of the command line.
enum CommandLineStatus { Success = 0, StepsFailed = 1, BadUsage = 2, OfficeUnreachable = 3 };
