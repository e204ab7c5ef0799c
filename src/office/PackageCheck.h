#pragma once

#include <QString>

// Whether a file the office read as a zip package (.xlsx, .ods) arrived whole: the
// office reads a package with a damaged member as far as it can and says nothing, so
// the members are checked here, each against the checksum the package gives it. A file
// that is no zip package, or a member this check cannot read (encrypted, or stored in a
// way it does not know), counts as whole.
bool PackageIsWhole(const QString& path);
