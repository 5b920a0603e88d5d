#pragma once
// The one reader of the tests' vector files: one vector a line, fields separated by
// blanks; empty lines and lines that start with '#' are comments. A new vector is a new
// line in a data file, not new code.
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

struct TVectorLine {
    int number = 0;  // line number in the file, for messages
    std::string text;
    std::vector<std::string> fields;
};

// The vectors of a file in the calling test folder's data/ folder (ZD_TEST_DATA_DIR);
// a missing or unreadable file raises std::runtime_error.
inline std::vector<TVectorLine> ReadVectorFile(const std::string& name) {
    const std::string path = std::string(ZD_TEST_DATA_DIR) + "/" + name;
    std::ifstream in(path);
    if (!in) throw std::runtime_error("missing vector file " + path);
    std::vector<TVectorLine> vectors;
    std::string line;
    for (int number = 1; std::getline(in, line); ++number) {
        if (!line.empty() && line.back() == '\r') line.pop_back();
        if (line.empty() || line[0] == '#') continue;
        TVectorLine vector;
        vector.number = number;
        vector.text = line;
        std::istringstream fields(line);
        for (std::string field; fields >> field;) vector.fields.push_back(field);
        vectors.push_back(std::move(vector));
    }
    return vectors;
}
