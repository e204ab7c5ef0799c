#pragma once

#include <QLoggingCategory>

// What the program notes for developers: an error it swallowed on purpose, a
// fallback it took. Off by default; QT_LOGGING_RULES="orrindale.*=true" shows them.
Q_DECLARE_LOGGING_CATEGORY(lcOffice) // orrindale.office: the office process and bridge
Q_DECLARE_LOGGING_CATEGORY(lcJoin)   // orrindale.join: the export and the join
Q_DECLARE_LOGGING_CATEGORY(lcFiles)  // orrindale.files: the list, folders, temporary files
Q_DECLARE_LOGGING_CATEGORY(lcWindow) // orrindale.window: the window and the start-up
Q_DECLARE_LOGGING_CATEGORY(lcCli)    // orrindale.cli: the command line
