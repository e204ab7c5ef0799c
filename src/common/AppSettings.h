#pragma once

#include <QString>

// The two per-user values the program keeps (ShowAgain, Extension), stored as
// text under the application "Velmora", section "Orrindale".
QString ReadSetting(const QString& key, const QString& defaultValue);
void WriteSetting(const QString& key, const QString& value);
