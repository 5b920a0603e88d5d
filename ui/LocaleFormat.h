#pragma once
// Texts of rates and time stamps in the user's locale (QLocale()), always with ASCII
// digits. The time separator is never '#', which splits the fields of key files.
#include <QDateTime>
#include <QString>

// The locale's decimal separator when it is ',' and '.' otherwise (key files accept only these).
QChar RateDecimalSeparator();
// The locale's time separator (':' when the locale's is unusable or '#').
QChar TimeSeparator();

// MinPercent with six decimals and the locale's decimal separator, e.g. "99,500000".
QString FormatRateNumber(double value);
// FormatRateNumber(value) followed by "%".
QString FormatRate(double value);
// "yyyy.mm.dd hh:nn:ss:zzz" (24-hour clock), the colons being the locale's time separator.
QString FormatTimeStamp(const QDateTime& moment);
QString CurrentTimeStamp();

// The rate of a key-list cell as "Select" reads it: without a final "%", every ","
// becomes ".", read with "." as decimal separator; 0 when it is no number.
double ParseRateForSelect(const QString& cell);
// The rate of a key-list cell as the grid draws it: the characters before the first
// "%", read with the locale's decimal separator (no group separators); 0 when unreadable.
double ParseRateLocale(const QString& cell);
