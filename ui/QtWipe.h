#pragma once
// Wiping of the Qt texts that held a key or a password, for every window: the Qt side of
// platform/Bytes.h (SecureZero underneath).
#include <QString>
#include <string>

class QLineEdit;

// Overwrites every character of text with a zero character in place (when the buffer is
// not shared) and empties it.
void ZeroQString(QString& text);
// Overwrites an edit's text with zero characters of the same length, then clears it.
void WipeEdit(QLineEdit* edit);
// The UTF-8 bytes of text; the intermediate buffer is wiped.
std::string ToUtf8Wiped(const QString& text);
