/*
 * Turns rates and time stamps into locale-dependent text and back. Output is built as fixed
 * C-locale text and the locale's separator is then swapped in; input has its separator swapped
 * back to '.' and is read through ReadCNumber. Both separators are taken from QLocale() on every
 * call, so a changed default locale shows at the next call.
 */
#include "ui/LocaleFormat.h"

#include <QLocale>
#include <cmath>

namespace {

// For example, ':' or '.' pass, while 'h', ' ', '#' and '-' fail.
bool UsableSeparator(const QString& text) {
    if (text.size() != 1) return false;
    QChar c = text.at(0);
    return !c.isDigit() && !c.isLetter() && !c.isSpace() && c != QLatin1Char('#') && c != QLatin1Char('%') &&
           c != QLatin1Char('-') && c != QLatin1Char('+');
}

// Reads ASCII text as a number with '.' as separator; nullopt-like flag through ok.
double ReadCNumber(const QString& text, bool* ok) {
    // Group separators are rejected, so "1,234" fails instead of reading as 1234; a non-finite
    // result also counts as a failure.
    QLocale c = QLocale::c();
    c.setNumberOptions(QLocale::RejectGroupSeparator);
    double value = c.toDouble(text.trimmed(), ok);
    if (*ok && !std::isfinite(value)) *ok = false;
    return value;
}

}  // namespace

QChar RateDecimalSeparator() {
    // Only '.' and ',' are used: key files store the rate text, and their reader takes
    // either of these two.
    QString point = QLocale().decimalPoint();
    return point == QStringLiteral(",") ? QLatin1Char(',') : QLatin1Char('.');
}

// For example, "HH.mm" gives '.' and "h:mm AP" gives ':'. Only the character right after the first
// run of hour letters is looked at. A quote (the start of literal text), an unusable character or
// the end of the format falls back to ':'.
QChar TimeSeparator() {
    const QString format = QLocale().timeFormat(QLocale::ShortFormat);
    for (qsizetype i = 0; i < format.size(); ++i) {
        QChar c = format.at(i);
        if (c == QLatin1Char('h') || c == QLatin1Char('H')) {
            qsizetype j = i;
            while (j < format.size() && (format.at(j) == QLatin1Char('h') || format.at(j) == QLatin1Char('H'))) ++j;
            if (j < format.size() && UsableSeparator(QString(format.at(j))) && format.at(j) != QLatin1Char('\''))
                return format.at(j);
            break;
        }
    }
    return QLatin1Char(':');
}

QString FormatRateNumber(double value) {
    QString text = QString::number(value, 'f', 6);
    QChar point = RateDecimalSeparator();
    if (point != QLatin1Char('.')) text.replace(QLatin1Char('.'), point);
    return text;
}

QString FormatRate(double value) { return FormatRateNumber(value) + QLatin1Char('%'); }

// Every colon of the fixed pattern becomes the locale's separator, including the one before the
// milliseconds.
QString FormatTimeStamp(const QDateTime& moment) {
    QString text = QLocale::c().toString(moment, QStringLiteral("yyyy.MM.dd HH:mm:ss:zzz"));
    QChar separator = TimeSeparator();
    if (separator != QLatin1Char(':')) text.replace(QLatin1Char(':'), separator);
    return text;
}

QString CurrentTimeStamp() { return FormatTimeStamp(QDateTime::currentDateTime()); }

// For example, "99,5%" and "99.5" both give 99.5 in any locale; unreadable text gives 0.0, the
// same as a real zero.
double ParseRateForSelect(const QString& cell) {
    QString text = cell;
    if (text.endsWith(QLatin1Char('%'))) text.chop(1);
    text.replace(QLatin1Char(','), QLatin1Char('.'));
    bool ok = false;
    double value = ReadCNumber(text, &ok);
    return ok ? value : 0.0;
}

double ParseRateLocale(const QString& cell) {
    if (cell.isEmpty()) return 0.0;
    qsizetype percent = cell.indexOf(QLatin1Char('%'));
    QString text = percent >= 0 ? cell.left(percent) : cell;
    QChar point = RateDecimalSeparator();
    if (point != QLatin1Char('.')) {
        // A '.' is not the separator here: it makes the text unreadable, as in the locale.
        if (text.contains(QLatin1Char('.'))) return 0.0;
        text.replace(point, QLatin1Char('.'));
    }
    bool ok = false;
    double value = ReadCNumber(text, &ok);
    return ok ? value : 0.0;
}
