#pragma once
// Whole text files as lists of lines: "H.dat", the encrypted key files and the token lists.
//
// Writing: UTF-8 without a byte-order mark (the content is ASCII), CR LF after every
// line, the last included. The file is written to a temporary file beside the target
// and then renamed over it, so a failed save never destroys an existing file.
//
// Reading: a byte-order mark selects UTF-8 or UTF-16 (LE/BE); without one the bytes are
// taken as UTF-8. Lines end at CR LF, LF or CR; a final line break never gives an
// extra empty line. Lines are returned as UTF-8.
#include <filesystem>
#include <stdexcept>
#include <string>
#include <vector>

// Raised for a file that cannot be opened, read, written or renamed; the message names
// the file and the system's reason.
class EFileError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

std::vector<std::string> ReadTextFileLines(const std::filesystem::path& path);

// The encoding a file was read in, so that it can be written back the same way:
// no byte-order mark (UTF-8, the system's narrow code page), or UTF-8, UTF-16 LE or
// UTF-16 BE each with its byte-order mark.
enum class TTextEncoding { Plain, Utf8Bom, Utf16LE, Utf16BE };

// Reads like ReadTextFileLines and reports the encoding its byte-order mark named.
std::vector<std::string> ReadTextFileLines(const std::filesystem::path& path, TTextEncoding& encoding);

// Splits already-decoded UTF-8 text into lines by the rules above.
std::vector<std::string> SplitTextLines(const std::string& text);

// Writes lines (each followed by CR LF) atomically. New files get mode 0600. On any
// failure the target is left as it was and EFileError is raised.
void WriteTextFileLines(const std::filesystem::path& path, const std::vector<std::string>& lines);

// The same in the given encoding: the byte-order mark first (none for Plain), then the
// UTF-8 lines re-encoded (an invalid UTF-8 byte becomes U+FFFD in UTF-16; Plain and
// Utf8Bom write the bytes as they are).
void WriteTextFileLines(const std::filesystem::path& path, const std::vector<std::string>& lines,
                        TTextEncoding encoding);
