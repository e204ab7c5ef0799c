#pragma once

#include <QString>

// The program's private temporary folder: one per process, made on first use inside
// the system's temporary folder and readable by the user alone. Every file the program
// and its private office keep while they work lives in it: each join's folder, the
// private office's profile and its own temporary folder.
//
// A small watcher process removes the folder when the program ends in any way, a kill
// included; it also ends the processes and removes the files registered below, so a
// killed program leaves nothing of its own behind.

// The folder's path. Throws OrrindaleError naming the system's temporary folder and the
// system's reason ("No space left on device") when it cannot be made.
QString PrivateFolder();

// Removes the folder at the normal end of the program, after a private office has ended.
void RemovePrivateFolder();

// After a kill, the watcher ends every process whose command line holds marker.
void KillOnExit(const QString& marker);
void ForgetKillOnExit(const QString& marker);

// After a kill, the watcher removes this file, which lies outside the private folder
// (the store beside an output file and the office's lock file for it).
void RemoveOnExit(const QString& path);
void ForgetRemoveOnExit(const QString& path);
