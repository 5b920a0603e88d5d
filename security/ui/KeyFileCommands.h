#pragma once
// The encrypted key-file commands of the main window and the key list. Each key is
// encrypted with CryptAES256 under a password chosen for the file (never the
// application password) and each line is scrambled; see security/core/KeyFile.h.
// Questions, file dialogs and password windows go through ISecurityDialogs, messages and
// the key list through the application's IDialogs. Errors (unreadable file, failed
// write) propagate to the caller's error handler; the password is wiped in every case.
// The commands reach the main window and the key list through their interfaces only.
class IKeyList;
class IMainWindow;

// "Save to File": the key on display in the main window, with its time stamp and rate.
void SaveKeyToFile(IMainWindow& main);
// "Save as File" of the key list: every key of the list, in list order. The file dialog
// belongs to the main window when there is one.
void SaveKeyListToFile(IKeyList& list, IMainWindow* main);
// "Load from File": replaces the key list with the file's keys and shows it.
void LoadKeysFromFile(IMainWindow& main, IKeyList& list);

// The messages of the commands.
inline constexpr const char* kMsgSaveUnsafe =
    "Storing even an encrypted file can be unsafe. Are you sure you want to save your data in an encrypted file?";
inline constexpr const char* kMsgBadKeyLength = "Incorrect private key length";
inline constexpr const char* kMsgNoPassword = "No password has been set. Saving cancelled.";
inline constexpr const char* kMsgFileSaved = "File saved.";
inline constexpr const char* kMsgNoDataLines = "No data lines to save!";
inline constexpr const char* kMsgDecryptionFailed =
    "Decryption failed. The password is incorrect or the file is damaged!";
inline constexpr const char* kMsgCreateFilePassword = "Create a password for the encrypted file:";
inline constexpr const char* kMsgEnterFilePassword = "Enter the password to decrypt the file:";
