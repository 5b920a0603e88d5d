#pragma once
// Test helpers: a file's bytes read and written exactly as they are (no text-mode
// translation).
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

// The whole file; empty when it cannot be read.
inline std::string ReadRaw(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

// Replaces the file's content with bytes.
inline void WriteRaw(const std::filesystem::path& path, const std::string& bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << bytes;
}
