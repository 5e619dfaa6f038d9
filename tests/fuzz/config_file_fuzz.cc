// Reads a configuration file from memory, then looks up and expands every value and writes the
// file back, as the programs that use it do.
#include "config/ConfigFile.h"

#include <algorithm>
#include <sstream>
#include <string>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    std::string text(reinterpret_cast<const char*>(data), size);
    // Inclusion reads other files of this machine (any path, device files too), which a fuzzer
    // must not reach; continuations and blank lines can join a directive name across lines, so
    // any input that still spells it once line breaks and backslashes are gone is left out.
    std::string joined;
    std::copy_if(text.begin(), text.end(), std::back_inserter(joined),
                 [](char c) { return c != '\\' && c != '\r' && c != '\n'; });
    if (joined.find("clude") != std::string::npos)
        return 0;

    ConfigFile config;
    std::istringstream input(text);
    config.ReadStream(input, u"/nonexistent-fuzz-folder/fuzz.cfg");
    std::vector<std::u16string> sections;
    config.GetSections(sections);
    for (const std::u16string& section : sections) {
        std::vector<std::u16string> keys;
        config.GetKeys(section, keys);
        for (const std::u16string& key : keys) {
            config.GetValue(section, key, ConfigFile::kNotFound);
            config.GetInt(section, key, 0);
            config.GetUInt64(section, key, 0);
            config.GetBool(section, key, false);
        }
    }
    std::ostringstream output;
    config.Write(output);
    return 0;
}
