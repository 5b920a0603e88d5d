/*
 * Points Qt's user-scope settings, in both native and INI format, at the data folder, falling back
 * to the temporary folder when SettingsDir throws.
 */
#include "ui/ToolkitSettings.h"

#include <QDir>
#include <QSettings>

#include "platform/DataDir.h"

void KeepToolkitSettingsInDataFolder() {
    QString folder;
    try {
        folder = QString::fromStdString(zd::SettingsDir().string());
    } catch (...) {
        folder = QDir::tempPath();
    }
    QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, folder);
    QSettings::setPath(QSettings::IniFormat, QSettings::UserScope, folder);
}
