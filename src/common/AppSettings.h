#pragma once

#include <QString>

// The per-user values the program keeps (ShowAgain, Extension, and the join's
// KeepTypes, HeaderOnce and SourceColumns), stored as text under the application
// "Velmora", section "Orrindale".
QString ReadSetting(const QString& key, const QString& defaultValue);
void WriteSetting(const QString& key, const QString& value);
