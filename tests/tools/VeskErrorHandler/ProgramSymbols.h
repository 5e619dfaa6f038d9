#pragma once
// The functions of a program file by their offsets from the module's base (which, for a
// position-independent executable, are its symbol values), as `nm` lists them: names the places
// a dump or a stack text points to.
#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "os/ProcessPipeline.h"

namespace ZEL::test {

class ProgramSymbols {
public:
    explicit ProgramSymbols(const std::string& file)
    {
        os::ProcessPipeline nm;
        if (!nm.Start({{"nm", "--defined-only", "--demangle", file}})) {
            return;
        }
        std::string text;
        char buffer[4096];
        for (size_t n; (n = std::fread(buffer, 1, sizeof(buffer), nm.Output())) > 0;) {
            text.append(buffer, n);
        }
        nm.Wait();
        std::istringstream lines(text);
        for (std::string line; std::getline(lines, line);) {
            // "<value> <type> <name>"; functions have the types t, T, w and W.
            if (line.size() < 20 || line[16] != ' ' || line[18] != ' ' ||
                std::string("tTwW").find(line[17]) == std::string::npos) {
                continue;
            }
            m_functions.emplace_back(std::strtoull(line.substr(0, 16).c_str(), nullptr, 16), line.substr(19));
        }
        std::sort(m_functions.begin(), m_functions.end());
    }

    bool IsEmpty() const { return m_functions.empty(); }

    // The function that starts at or last before the offset; empty when none does.
    std::string FunctionAt(uint64_t offset) const
    {
        auto after = std::upper_bound(m_functions.begin(), m_functions.end(), offset,
                                      [](uint64_t value, const auto& function) { return value < function.first; });
        return after == m_functions.begin() ? std::string() : (after - 1)->second;
    }

    // The functions of the offsets of an own stack text ("0000A1B2 0000C3D4 ..."), frame by frame.
    std::vector<std::string> Frames(const std::u16string& ownText) const
    {
        std::vector<std::string> frames;
        std::istringstream words(std::string(ownText.begin(), ownText.end()));
        for (std::string word; words >> word;) {
            frames.push_back(FunctionAt(std::strtoull(word.c_str(), nullptr, 16)));
        }
        return frames;
    }

private:
    std::vector<std::pair<uint64_t, std::string>> m_functions;
};

}  // namespace ZEL::test
