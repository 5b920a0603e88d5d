#pragma once
// The encrypted key-file commands of the main window and the key list.
class TDIruru;
class TFormKeyList;

// "Save to File": the key on display in the main window, encrypted, into one file.
void SaveKeyToFile(TDIruru& main);
// "Save as File" of the key list: every key of the list, encrypted, into one file.
void SaveKeyListToFile(TFormKeyList& list);
// "Load from File": decrypts a key file; one key goes to the main window, several to the key list.
void LoadKeysFromFile(TDIruru& main);
