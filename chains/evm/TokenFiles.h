#pragma once
// The token lists "TokensERC20.txt" (Ethereum) and "TokensBNB.txt" (BNB Smart Chain) in
// the data folder: one token a line, fields separated by "#": flag, name, ticker,
// contract address. Flag "1" means the wallet panel offers the token; any other flag
// (the token window writes "0") means it does not. Fields are trimmed when read; a
// line with fewer than four fields is kept as it is and cannot be switched; fields
// beyond the fourth are kept.
//
// The file is read and written whole, CR LF after every line, in the encoding it was
// read in (its byte-order mark is kept; a file without one, or a new file, is written
// without one). Writes are atomic: a failed save leaves the old file as it was.
#include <cstddef>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "security/core/TextFile.h"

// Chain indices of the wallet panel that have a token list.
inline constexpr int kTokenItemEthereum = 2;
inline constexpr int kTokenItemBsc = 4;

inline constexpr const char* kTokenFileEthereum = "TokensERC20.txt";
inline constexpr const char* kTokenFileBsc = "TokensBNB.txt";

// File name for a chain index: 2 gives "TokensERC20.txt", 4 "TokensBNB.txt", any other
// nothing.
std::optional<std::string> TokenFileName(int item);
// DataFile of that name, or nothing for a chain without a token list.
std::optional<std::filesystem::path> TokenFilePath(int item);

// The lines of a token file with the encoding to write them back in.
struct TTokenFileText {
    std::vector<std::string> Lines;
    TTextEncoding Encoding = TTextEncoding::Plain;
};

// The largest token list read: a line takes about 80 bytes, so this holds some 50000
// tokens (25000 in UTF-16); a larger file, or a device without end, is no token list.
inline constexpr size_t kMaxTokenFileBytes = 4u * 1024u * 1024u;

// Reads the file; a missing file is an empty list (written later without a byte-order
// mark). A file that exists but cannot be read, or is no regular file (a FIFO, folder or
// socket), raises EFileError "Cannot read file "<path>"."; one of more than
// kMaxTokenFileBytes, or a device, raises EFileTooLargeError, naming the file, before
// more than that has been read. The token window saves nothing after either.
TTokenFileText ReadTokenFile(const std::filesystem::path& path);
// Writes the lines atomically in the text's encoding; EFileError on failure.
void WriteTokenFile(const std::filesystem::path& path, const TTokenFileText& text);

// The fields of a line split at every "#", untrimmed ("a##" gives "a", "", "").
std::vector<std::string> SplitTokenFields(const std::string& line);

// A line of at least four fields, its first four trimmed; nothing for a shorter line.
struct TTokenEntry {
    std::string Flag, Name, Ticker, Contract;
};
std::optional<TTokenEntry> ParseTokenLine(const std::string& line);

// "name (ticker)" from the trimmed fields; a line of fewer than four fields unchanged.
std::string FormatTokenDisplay(const std::string& line);
// True when the first field, trimmed, is "1".
bool IsTokenSelected(const std::string& line);
// The line with its first field set to "1" or "0" and every other field as it stands;
// nothing for a line of fewer than four fields.
std::optional<std::string> WithTokenFlag(const std::string& line, bool selected);

// ASCII lower case (token files hold ASCII apart from hand-typed names).
std::string LowerAscii(std::string text);

// Checks of a token the user adds, in the order the window makes them.
enum class TNewTokenCheck { Ok, NoValues, BadContract, Duplicate };
TNewTokenCheck CheckNewToken(const std::vector<std::string>& lines, const std::string& name, const std::string& ticker,
                             const std::string& contract);
// The message of a refused token: "No values entered", "Check the smart contract
// address", "This token is already in the list"; empty for Ok.
std::string NewTokenMessage(TNewTokenCheck check);
// "1#" + name + "#" + ticker + "#" + contract, each trimmed.
std::string MakeTokenLine(const std::string& name, const std::string& ticker, const std::string& contract);
