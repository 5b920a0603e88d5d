/*
 * Maps a wallet panel chain index to its token list file, reads and writes that file whole, and
 * splits, checks and edits the "#"-separated lines the token window shows. Reading and writing
 * keep the file's encoding in TTokenFileText, so lines go back as they were read. Line helpers
 * work on the untrimmed split; a line of fewer than four fields is shown and kept unchanged but
 * cannot be switched.
 */
#include "chains/evm/TokenFiles.h"

#include <system_error>

#include "platform/DataDir.h"
#include "platform/Strings.h"

std::optional<std::string> TokenFileName(int item) {
    if (item == kTokenItemEthereum) return std::string(kTokenFileEthereum);
    if (item == kTokenItemBsc) return std::string(kTokenFileBsc);
    return std::nullopt;
}

std::optional<std::filesystem::path> TokenFilePath(int item) {
    std::optional<std::string> name = TokenFileName(item);
    if (!name) return std::nullopt;
    return zd::DataFile(*name);
}

TTokenFileText ReadTokenFile(const std::filesystem::path& path) {
    TTokenFileText text;
    std::error_code error;
    // The error_code overload keeps exists from raising: a path whose state cannot be learned
    // counts as missing, giving an empty list in the Plain encoding.
    if (!std::filesystem::exists(path, error)) return text;
    try {
        text.Lines = ReadTextFileLines(path, text.Encoding, kMaxTokenFileBytes);
    } catch (const EFileTooLargeError&) {
        // The size error is raised again with a message that names the file; "4 MiB" is
        // kMaxTokenFileBytes.
        throw EFileTooLargeError(FileTooLargeMessage(path, "a token list", "4 MiB") + " Nothing was read.");
    }
    return text;
}

void WriteTokenFile(const std::filesystem::path& path, const TTokenFileText& text) {
    WriteTextFileLines(path, text.Lines, text.Encoding);
}

std::vector<std::string> SplitTokenFields(const std::string& line) {
    std::vector<std::string> fields;
    size_t start = 0;
    for (;;) {
        // Example: "1# A #B#" gives "1", " A ", "B" and "". An empty line gives one empty field,
        // so the result is never empty.
        size_t hash = line.find('#', start);
        if (hash == std::string::npos) {
            fields.push_back(line.substr(start));
            return fields;
        }
        fields.push_back(line.substr(start, hash - start));
        start = hash + 1;
    }
}

std::optional<TTokenEntry> ParseTokenLine(const std::string& line) {
    std::vector<std::string> fields = SplitTokenFields(line);
    if (fields.size() < 4) return std::nullopt;
    return TTokenEntry{zd::Trim(fields[0]), zd::Trim(fields[1]), zd::Trim(fields[2]), zd::Trim(fields[3])};
}

std::string FormatTokenDisplay(const std::string& line) {
    std::optional<TTokenEntry> entry = ParseTokenLine(line);
    if (!entry) return line;
    return entry->Name + " (" + entry->Ticker + ")";
}

// SplitTokenFields always returns at least one field, so index 0 is in range even for an empty
// line.
bool IsTokenSelected(const std::string& line) { return zd::Trim(SplitTokenFields(line)[0]) == "1"; }

std::optional<std::string> WithTokenFlag(const std::string& line, bool selected) {
    std::vector<std::string> fields = SplitTokenFields(line);
    if (fields.size() < 4) return std::nullopt;
    std::string result = selected ? "1" : "0";
    // Fields after the flag are copied untrimmed, including any beyond the fourth.
    for (size_t i = 1; i < fields.size(); ++i) result += "#" + fields[i];
    return result;
}

std::string LowerAscii(std::string text) {
    for (char& c : text)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    return text;
}

TNewTokenCheck CheckNewToken(const std::vector<std::string>& lines, const std::string& name, const std::string& ticker,
                             const std::string& contract) {
    std::string n = zd::Trim(name), t = zd::Trim(ticker), c = zd::Trim(contract);
    if (n.empty() || t.empty()) return TNewTokenCheck::NoValues;
    // Only the length is checked: a contract of 9 or fewer characters is refused, whatever its
    // characters.
    if (c.size() <= 9) return TNewTokenCheck::BadContract;
    // The probe begins at the name's "#", so any flag matches. A line matches when its lower-cased
    // text contains the probe anywhere. Because lines are not trimmed, spaces around a line's
    // fields keep it from matching.
    std::string probe = LowerAscii("#" + n + "#" + t + "#" + c);
    for (const auto& line : lines)
        if (LowerAscii(line).find(probe) != std::string::npos) return TNewTokenCheck::Duplicate;
    return TNewTokenCheck::Ok;
}

std::string NewTokenMessage(TNewTokenCheck check) {
    switch (check) {
        case TNewTokenCheck::NoValues: return "No values entered";
        case TNewTokenCheck::BadContract: return "Check the smart contract address";
        case TNewTokenCheck::Duplicate: return "This token is already in the list";
        case TNewTokenCheck::Ok: break;
    }
    // Ok has no message, so the caller gets an empty text.
    return std::string();
}

std::string MakeTokenLine(const std::string& name, const std::string& ticker, const std::string& contract) {
    // New lines carry flag "1", so the wallet panel offers an added token at once.
    return "1#" + zd::Trim(name) + "#" + zd::Trim(ticker) + "#" + zd::Trim(contract);
}
