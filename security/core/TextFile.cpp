/*
 * Reads a whole file through zd::ReadWholeFile, uses a leading byte-order mark to choose how to
 * decode it into UTF-8, and splits the text into lines. It also writes lines back with CR LF
 * endings in a chosen encoding. The TTextEncoding that a read reports can be passed to
 * WriteTextFileLines, so a file is written back in the form it was read. Two local converters
 * between UTF-8 and UTF-16 byte pairs do the re-encoding. Every intermediate buffer of file
 * content is overwritten with SecureZero once its data has been passed on.
 */
#include "security/core/TextFile.h"

#include <cstring>

#include "platform/Bytes.h"
#include "platform/WholeFile.h"

namespace {

// Turns the errno value that the platform reader or writer stored through its error pointer into
// the system's message text.
std::string Reason(int error) { return std::strerror(error); }

// Picks 1 to 4 bytes by the code point's range. For example, U+00E9 is below 0x800, so it gives
// 0xC0|(0xE9>>6) = 0xC3, then 0x80|(0xE9&0x3F) = 0xA9. Callers here pass at most 0x10FFFF.
void AppendUtf8(std::string& out, char32_t cp) {
    if (cp < 0x80) {
        out += static_cast<char>(cp);
    } else if (cp < 0x800) {
        out += static_cast<char>(0xC0 | (cp >> 6));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    } else if (cp < 0x10000) {
        out += static_cast<char>(0xE0 | (cp >> 12));
        out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (cp >> 18));
        out += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    }
}

// UTF-16 code units (from byte pairs) to UTF-8; an unpaired surrogate becomes U+FFFD.
std::string Utf16ToUtf8(const std::string& bytes, size_t start, bool bigEndian) {
    std::string out;
    // Counts whole byte pairs after the mark, so an odd last byte is dropped. Callers pass start 2
    // only after checking that the text has at least two bytes, so the subtraction cannot wrap.
    size_t count = (bytes.size() - start) / 2;
    auto unit = [&](size_t i) -> char16_t {
        auto b0 = static_cast<uint8_t>(bytes[start + 2 * i]);
        auto b1 = static_cast<uint8_t>(bytes[start + 2 * i + 1]);
        // In little-endian order the second byte is the high one, so the bytes 41 00 give 0x0041.
        return static_cast<char16_t>(bigEndian ? (b0 << 8) | b1 : (b1 << 8) | b0);
    };
    for (size_t i = 0; i < count; ++i) {
        char16_t u = unit(i);
        // A high surrogate joins the next unit only if that unit is a low surrogate. For example,
        // D83D DE00 gives 0x10000 + (0x3D<<10) + 0x200 = 0x1F600.
        if (u >= 0xD800 && u <= 0xDBFF && i + 1 < count) {
            char16_t low = unit(i + 1);
            if (low >= 0xDC00 && low <= 0xDFFF) {
                AppendUtf8(out, 0x10000 + ((static_cast<char32_t>(u) - 0xD800) << 10) + (low - 0xDC00));
                // Skips the low surrogate that the pair has just used up.
                ++i;
                continue;
            }
        }
        // Reached for a lone low surrogate, a high surrogate in the last place, or a high
        // surrogate not followed by a low one. In the last case the following unit is decoded on
        // its own.
        if (u >= 0xD800 && u <= 0xDFFF) AppendUtf8(out, 0xFFFD);
        else AppendUtf8(out, u);
    }
    return out;
}

// UTF-8 to UTF-16 code units as byte pairs; a byte that does not start a valid sequence
// becomes U+FFFD.
std::string Utf8ToUtf16(const std::string& text, bool bigEndian) {
    std::string out;
    out.reserve(text.size() * 2);
    auto put = [&](char16_t u) {
        char hi = static_cast<char>(u >> 8), lo = static_cast<char>(u & 0xFF);
        if (bigEndian) {
            out += hi;
            out += lo;
        } else {
            out += lo;
            out += hi;
        }
    };
    size_t i = 0;
    while (i < text.size()) {
        auto b = static_cast<uint8_t>(text[i]);
        char32_t cp = 0xFFFD;
        size_t length = 1;
        // need is the number of continuation bytes that the lead byte announces: 110xxxxx gives 1,
        // 1110xxxx gives 2, 11110xxx gives 3. The value 99 marks a byte that cannot start a
        // sequence, such as a continuation byte or 0xF8 and above.
        size_t need = b < 0x80 ? 0 : (b & 0xE0) == 0xC0 ? 1 : (b & 0xF0) == 0xE0 ? 2 : (b & 0xF8) == 0xF0 ? 3 : 99;
        if (need == 0) {
            cp = b;
        } else if (need != 99 && i + need < text.size()) {
            // 0x3F >> need keeps the payload bits of the lead byte: 0x1F for one continuation
            // byte, 0x0F for two, 0x07 for three.
            char32_t value = b & (0x3F >> need);
            bool ok = true;
            for (size_t k = 1; ok && k <= need; ++k) {
                auto c = static_cast<uint8_t>(text[i + k]);
                if ((c & 0xC0) != 0x80) ok = false;
                else value = (value << 6) | (c & 0x3F);
            }
            // kMin refuses overlong forms; C0 80 decodes to 0, which is below 0x80. Surrogates and
            // values past 0x10FFFF are refused as well. On any refusal, length stays 1, so only
            // the lead byte becomes U+FFFD and decoding resumes at the next byte.
            static const char32_t kMin[] = {0, 0x80, 0x800, 0x10000};
            if (ok && value >= kMin[need] && value <= 0x10FFFF && !(value >= 0xD800 && value <= 0xDFFF)) {
                cp = value;
                length = need + 1;
            }
        }
        // Splits a code point outside the 16-bit range into a surrogate pair, the inverse of the
        // decoder: 0x1F600 - 0x10000 = 0xF600 gives D800+0x3D = D83D and DC00+0x200 = DE00.
        if (cp >= 0x10000) {
            cp -= 0x10000;
            put(static_cast<char16_t>(0xD800 + (cp >> 10)));
            put(static_cast<char16_t>(0xDC00 + (cp & 0x3FF)));
        } else {
            put(static_cast<char16_t>(cp));
        }
        i += length;
    }
    return out;
}

}  // namespace

// A CR LF pair counts as one break, while a lone CR or LF each ends a line. So "a\r\n\nb" gives
// "a", "", "b": the CR pushes "a" and skips the LF, the next LF pushes "", and the trailing "b" is
// pushed after the loop.
std::vector<std::string> SplitTextLines(const std::string& text) {
    std::vector<std::string> lines;
    std::string current;
    size_t i = 0;
    while (i < text.size()) {
        char c = text[i];
        if (c == '\r' || c == '\n') {
            lines.push_back(current);
            // current is copied into lines by push_back, so zeroing it clears only the working
            // buffer, which is reused for the next line.
            SecureZero(current.data(), current.size());
            current.clear();
            if (c == '\r' && i + 1 < text.size() && text[i + 1] == '\n') ++i;
            ++i;
            continue;
        }
        current += c;
        ++i;
    }
    // Text after the last break is a line; a final break adds nothing.
    if (!current.empty()) lines.push_back(current);
    SecureZero(current.data(), current.size());
    return lines;
}

std::string FileTooLargeMessage(const std::filesystem::path& path, const std::string& what, const std::string& limit) {
    return "The file \"" + path.string() + "\" is too large to be " + what + " (more than " + limit + ").";
}

// Both short overloads discard the reported encoding; this one reads with no size limit through
// the default maxBytes.
std::vector<std::string> ReadTextFileLines(const std::filesystem::path& path) {
    TTextEncoding encoding;
    return ReadTextFileLines(path, encoding);
}

std::vector<std::string> ReadTextFileLines(const std::filesystem::path& path, size_t maxBytes) {
    TTextEncoding encoding;
    return ReadTextFileLines(path, encoding, maxBytes);
}

std::vector<std::string> ReadTextFileLines(const std::filesystem::path& path, TTextEncoding& encoding,
                                           size_t maxBytes) {
    // Set before any read, so the caller's variable holds Plain even when an exception is thrown.
    encoding = TTextEncoding::Plain;
    std::string bytes;
    int error = 0;
    switch (zd::ReadWholeFile(path, bytes, maxBytes, &error)) {
        case zd::TWholeFileStatus::Ok: break;
        case zd::TWholeFileStatus::CannotOpen:
            throw EFileError("Cannot open file \"" + path.string() + "\". " + Reason(error));
        case zd::TWholeFileStatus::Device:
            // A device has no size to check before reading, and some never end.
        case zd::TWholeFileStatus::TooLarge:
            throw EFileTooLargeError("File \"" + path.string() + "\" is larger than " + std::to_string(maxBytes) +
                                     " bytes.");
        case zd::TWholeFileStatus::NotRegular:
        case zd::TWholeFileStatus::CannotRead: throw EFileError("Cannot read file \"" + path.string() + "\".");
    }
    std::string text;
    // The UTF-8 mark is tested first, then FF FE, then FE FF. Without a mark, the bytes are passed
    // on unchecked as UTF-8.
    if (bytes.size() >= 3 && bytes.compare(0, 3, "\xEF\xBB\xBF") == 0) {
        text = bytes.substr(3);
        encoding = TTextEncoding::Utf8Bom;
    } else if (bytes.size() >= 2 && bytes.compare(0, 2, "\xFF\xFE") == 0) {
        text = Utf16ToUtf8(bytes, 2, false);
        encoding = TTextEncoding::Utf16LE;
    } else if (bytes.size() >= 2 && bytes.compare(0, 2, "\xFE\xFF") == 0) {
        text = Utf16ToUtf8(bytes, 2, true);
        encoding = TTextEncoding::Utf16BE;
    } else {
        text = bytes;
    }
    // The raw bytes are no longer needed once text holds the decoded copy.
    SecureZero(bytes.data(), bytes.size());
    auto lines = SplitTextLines(text);
    SecureZero(text.data(), text.size());
    return lines;
}

void WriteTextFileLines(const std::filesystem::path& path, const std::vector<std::string>& lines) {
    WriteTextFileLines(path, lines, TTextEncoding::Plain);
}

// Each line gets CR LF, the last included. So {"a","b"} becomes "a\r\nb\r\n", which SplitTextLines
// reads back as the same two lines because a final break adds no line.
void WriteTextFileLines(const std::filesystem::path& chosen, const std::vector<std::string>& lines,
                        TTextEncoding encoding) {
    // A link is followed, so the file it points to is replaced rather than the link.
    const std::filesystem::path path = zd::FollowLink(chosen);
    std::string content;
    for (const auto& line : lines) {
        content += line;
        content += "\r\n";
    }
    if (encoding == TTextEncoding::Utf8Bom) {
        // Utf8Bom only prepends the mark; the line bytes are written unchanged, as for Plain.
        content.insert(0, "\xEF\xBB\xBF");
    } else if (encoding == TTextEncoding::Utf16LE || encoding == TTextEncoding::Utf16BE) {
        bool bigEndian = encoding == TTextEncoding::Utf16BE;
        std::string wide =
            (bigEndian ? std::string("\xFE\xFF") : std::string("\xFF\xFE")) + Utf8ToUtf16(content, bigEndian);
        SecureZero(content.data(), content.size());
        // After the swap, content holds the UTF-16 bytes and wide holds the UTF-8 buffer, which
        // was already zeroed.
        content.swap(wide);
    }
    int error = 0;
    const zd::TWriteFileStatus status = zd::WriteWholeFile(path, content.data(), content.size(), &error);
    // The buffer is zeroed before the status is examined, so this also happens when the switch
    // throws.
    SecureZero(content.data(), content.size());
    switch (status) {
        case zd::TWriteFileStatus::Ok: return;
        case zd::TWriteFileStatus::CannotCreate:
            throw EFileError("Cannot create file \"" + path.string() + "\". " + Reason(error));
        case zd::TWriteFileStatus::CannotWrite:
            throw EFileError("Cannot write file \"" + path.string() + "\". " + Reason(error));
    }
}
