/*
 * Reads and writes text values in one fixed section of the per-user settings. Each call opens its
 * own QSettings, and a key never written reads as defaultValue.
 */
#include "common/AppSettings.h"

#include <QSettings>

namespace {
const QString Application = QStringLiteral("Velmora");
const QString Section = QStringLiteral("Orrindale");
} // namespace

QString ReadSetting(const QString& key, const QString& defaultValue) {
    QSettings settings(Application, Application);
    settings.beginGroup(Section);
    return settings.value(key, defaultValue).toString();
}

void WriteSetting(const QString& key, const QString& value) {
    QSettings settings(Application, Application);
    settings.beginGroup(Section);
    settings.setValue(key, value);
}
