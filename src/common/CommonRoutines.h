#pragma once

#include <QString>
#include <functional>

// Small text, file and time routines shared by the list, the join and the window.
// None keeps state; none shows anything to the user.

bool FileExists(const QString& path);

// Why a file cannot be read as an input, in the system's words ("No such file or
// directory", "Permission denied", "not a regular file"); "" when it can. Only a
// regular file is a document: opening a FIFO would wait for a writer forever, and a
// device never ends. Nothing is opened that could block.
// How UnreadableReason tells that a regular file can be read: by opening it, or (for a
// long list, where an open each costs) by its permissions against this process's user
// and groups, opening only a file they refuse (an access list may allow it all the
// same). A file that cannot be opened after all is then told when it is read.
enum class UnreadableCheck { ByOpening, ByMode };
QString UnreadableReason(const QString& path, UnreadableCheck check = UnreadableCheck::ByOpening);
// UnreadableReason of the file `name` (its bytes) of the open folder `folder`, which
// path names: looked up in that folder alone.
QString UnreadableReasonAt(int folder, const char* name, const QString& path,
                           UnreadableCheck check);
// What UnreadableReason says of path when looking at it or opening it failed with the
// system's error.
QString UnreadableReasonOfError(const QString& path, int error);
// What UnreadableReason says of a name whose bytes were not UTF-8 (it was changed on
// its way in, so the file it named cannot be found).
QString NotUtf8Reason();
QString FileNameOf(const QString& path);
// Throws OrrindaleError("Invalid procedure call or argument") when name holds no ".".
QString StripExtension(const QString& name);
QString FilterChars(const QString& text, const QString& set, bool keep);
QString KeepAlphanumeric(const QString& text);
int RandomUpTo(int n);
void WaitSeconds(double seconds);
void DeleteFileQuietly(const QString& path);

// The random draw in [0, 1) used by RandomUpTo and the home-page lottery.
// Tests replace it to decide the draw; an empty function restores the real one.
using RandomSource = std::function<double()>;
void SetRandomSource(RandomSource source);
double DrawRandomFraction();
