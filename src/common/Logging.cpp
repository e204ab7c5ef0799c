#include "common/Logging.h"

// Warnings and above show by default; the informational lines only when asked for.
Q_LOGGING_CATEGORY(lcOffice, "orrindale.office", QtWarningMsg)
Q_LOGGING_CATEGORY(lcJoin, "orrindale.join", QtWarningMsg)
Q_LOGGING_CATEGORY(lcFiles, "orrindale.files", QtWarningMsg)
Q_LOGGING_CATEGORY(lcWindow, "orrindale.window", QtWarningMsg)
Q_LOGGING_CATEGORY(lcCli, "orrindale.cli", QtWarningMsg)
