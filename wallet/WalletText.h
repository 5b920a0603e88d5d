#pragma once
// Texts of the wallet panel: amounts and fees in the user's decimal separator, the
// input rules of the transfer fields, and small text helpers of the token list.
// The separator is passed in (the windows read it from the user's locale), so every
// rule here is plain C++ and testable under any locale.
#include <cstddef>
#include <optional>
#include <string>
#include <vector>

namespace zd::wallet {

// d in fixed-point notation with `decimals` places, rounded to `precision` significant
// digits (digits beyond them are written as zeros), with sep as decimal separator.
// A value whose integer part has more than `precision` digits falls back to the general
// format with `precision` significant digits. No group separators.
std::string FormatFixed(double d, int precision, int decimals, char sep);

// Balance text: below 10^17 fixed-point with 18 decimals and 15 significant digits;
// from 10^17 on the general format with 15 significant digits.
std::string DoubleToStrNoE(double d, char sep);

// The commission text of the fee timer: 18 decimals, 18 significant digits.
std::string FeeToStr(double fee, char sep);

// Checks a pasted amount and normalises it in place: a blank gives false; "," or "."
// becomes sep, and a second separator gives false; digits pass; anything else gives
// false. An empty text is correct.
bool IsCorrectRealNumber(std::string& s, char sep);

// Key filter of the amount and commission fields for one typed character (a UTF-16
// code unit): "," and "." become sep; backspace, 0-9 and sep pass; sep is dropped when
// the text is empty or already holds it. Other printable characters are dropped;
// control characters (copy, cut, paste, select-all, undo) pass unchanged.
// Returns the character to insert, or 0 to drop it.
char16_t FilterAmountKey(const std::string& text, char16_t key, char sep);

// Key filter of the recipient field: a typed blank is dropped (0), anything else passes.
char16_t FilterRecipientKey(char16_t key);

// The number an amount or commission field holds, read with sep as decimal separator
// (blanks around it ignored, an optional sign and exponent allowed, no group
// separators); nullopt when the text is no finite number.
std::optional<double> ReadLocaleNumber(const std::string& text, char sep);

// The characters strictly between the first "(" and the first ")" when both are there
// and the "(" comes first; otherwise empty.
std::string ExtractAbbreviation(const std::string& s);

// Text without leading and trailing blanks and control characters.
std::string TrimField(const std::string& s);

// s split at every "#" (an empty text gives one empty field).
std::vector<std::string> SplitFields(const std::string& s);

// Longest message text a message box is given. Messages may carry a service's text (an
// RPC error message, an error status's body) of up to the 4 MiB answer cap, and laying
// out a megabyte in a message box holds the window for tens of seconds.
inline constexpr size_t kMaxShownMessageBytes = 1000;

// text as shown: unchanged up to kMaxShownMessageBytes bytes; a longer text is cut at a
// UTF-8 character boundary within that many bytes and "..." is appended.
std::string ShownMessage(const std::string& text);

}  // namespace zd::wallet
