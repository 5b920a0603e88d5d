#pragma once
// Whole text files as lists of lines: "H.dat", the encrypted key files and the token lists.
//
// Writing: UTF-8 without a byte-order mark (the content is ASCII), CR LF after every
// line, the last included. The file is written to a temporary file beside the target
// and then renamed over it, so a failed save never destroys an existing file. The
// temporaries that an interrupted earlier save of the same file left behind
// ("<file>.tmp-" and six letters or digits, regular files of this user) are removed
// when the file is next written.
//
// Reading: a byte-order mark selects UTF-8 or UTF-16 (LE/BE); without one the bytes are
// taken as UTF-8. Lines end at CR LF, LF or CR; a final line break never gives an
// extra empty line. Lines are returned as UTF-8. Only a regular file is read
// (zd::ReadWholeFile): a FIFO, folder or socket raises EFileError "Cannot read file
// "<path>".", a device EFileTooLargeError (its size cannot be checked before reading).
#include <filesystem>
#include <limits>
#include <stdexcept>
#include <string>
#include <vector>

// Raised for a file that cannot be opened, read, written or renamed; the message names
// the file and the system's reason.
class EFileError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// The file is larger than the reader's limit (nothing of it is returned).
class EFileTooLargeError : public EFileError {
public:
    using EFileError::EFileError;
};

std::vector<std::string> ReadTextFileLines(const std::filesystem::path& path);
// As above, but a file of more than maxBytes bytes raises EFileTooLargeError after at
// most maxBytes + 1 bytes have been read (none when its size says so).
std::vector<std::string> ReadTextFileLines(const std::filesystem::path& path, size_t maxBytes);

// The message for a file refused for its size, naming it:
//   The file "<path>" is too large to be <what> (more than <limit>).
std::string FileTooLargeMessage(const std::filesystem::path& path, const std::string& what, const std::string& limit);

// The encoding a file was read in, so that it can be written back the same way:
// no byte-order mark (UTF-8, the system's narrow code page), or UTF-8, UTF-16 LE or
// UTF-16 BE each with its byte-order mark.
enum class TTextEncoding { Plain, Utf8Bom, Utf16LE, Utf16BE };

// Reads like ReadTextFileLines (with the size limit above) and reports the encoding its
// byte-order mark named.
std::vector<std::string> ReadTextFileLines(const std::filesystem::path& path, TTextEncoding& encoding,
                                           size_t maxBytes = std::numeric_limits<size_t>::max());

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
