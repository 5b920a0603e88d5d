#pragma once
// What the key list window offers the commands that fill or save it (the key-file
// commands, the network run): its keys in list order with their time stamps and rate
// texts, and its "saved" state. The key list implements it; the commands never include
// the key list's header.
#include <QString>
#include <string>

class QDialog;

class IKeyList {
public:
    virtual ~IKeyList() = default;

    // The window (parent of dialogs; what IDialogs::ExecModal shows).
    virtual QDialog& Dialog() = 0;

    // Number of keys shown in the list.
    virtual int KeyCount() const = 0;
    // Key i (0-based) of the list; null when the list holds fewer keys than it shows.
    virtual const std::string* Key(int i) const = 0;
    virtual QString TimeStamp(int i) const = 0;
    // The rate as shown ("99,912345%").
    virtual QString RateText(int i) const = 0;

    // Empties the list (keys wiped) and sizes it for count keys.
    virtual void Reset(int count) = 0;
    // Row i: the key (kept, shown masked as "*" and its last five characters), its time
    // stamp and its rate text.
    virtual void SetRow(int i, const std::string& key, const QString& timeStamp, const QString& rateText) = 0;

    // True: closing needs no warning (saved, loaded or reopened).
    virtual bool Saved() const = 0;
    virtual void SetSaved(bool saved) = 0;
};
