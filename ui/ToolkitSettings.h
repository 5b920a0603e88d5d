#pragma once
// Qt keeps settings of its own in the user's configuration folder: the file dialogs
// store their folder history there (for this application, the key files' folder) each
// time one is destroyed. KeepToolkitSettingsInDataFolder points Qt's user settings at
// the application's data folder instead (the temporary folder when that cannot be
// found), so that nothing the application writes lands outside the data folder, the
// files the user chooses and the temporary folder. Call it before windows with file
// dialogs are created; it affects settings objects made afterwards.
void KeepToolkitSettingsInDataFolder();
