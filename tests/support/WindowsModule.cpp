/*
 * Builds small Windows DLL files for tests with the MinGW-w64 cross tools. An optional resource
 * script is compiled by windres, the given assembly is assembled by as, and ld links the objects
 * into a DLL at the requested path. The intermediate files sit next to that path under added
 * suffixes. Each tool is looked up through PATH and run under a time limit, and a failure adds the
 * tool's output to the caller's error text. VersionResourceScript produces a resource script whose
 * version block keys its strings and its translation by the same language and code page.
 */
#include "support/WindowsModule.h"

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "support/ChildProcess.h"

namespace ZEL::test {
namespace {

// Time limit in seconds for each tool run.
constexpr double kToolSeconds = 60.0;

// The tool's path through PATH (the test helpers start programs by path).
std::string FindTool(const std::string& name)
{
    const char* path = std::getenv("PATH");
    // With PATH unset only /usr/bin is searched; an empty PATH entry stands for the current
    // folder.
    std::istringstream folders(path != nullptr ? path : "/usr/bin");
    for (std::string folder; std::getline(folders, folder, ':');) {
        const std::string candidate = (folder.empty() ? "." : folder) + "/" + name;
        if (::access(candidate.c_str(), X_OK) == 0) {
            return candidate;
        }
    }
    // When no folder holds an executable file of that name, the bare name is handed on unchanged.
    return name;
}

bool Run(std::vector<std::string> arguments, std::string* error)
{
    // The resolved path replaces the name, so an error message shows exactly what was run.
    arguments[0] = FindTool(arguments[0]);
    const ProgramRun run = RunProgram(arguments, kToolSeconds);
    if (run.exitCode == 0) {
        return true;
    }
    // Failure text is appended, not assigned, so whatever the caller already collected is kept.
    if (error != nullptr) {
        *error += arguments[0] + " ended with " + std::to_string(run.exitCode) + ": " + run.err + run.out;
    }
    return false;
}

bool WriteFile(const std::string& path, const std::string& text)
{
    std::ofstream file(path, std::ios::binary | std::ios::trunc);
    file << text;
    // The stream state after the write tells whether both opening and writing succeeded.
    return static_cast<bool>(file);
}

// Makes a resource-script string literal by doubling embedded quotes: a"b becomes "a""b".
std::string Quoted(const std::string& text)
{
    std::string quoted = "\"";
    for (char c : text) {
        quoted += c == '"' ? std::string("\"\"") : std::string(1, c);
    }
    return quoted + "\"";
}

}  // namespace

bool MakeWindowsModule(const std::string& path, const WindowsModuleSource& source, std::string* error)
{
    std::error_code ignored;
    // Errors are ignored here; a missing folder shows up later when a tool cannot write its
    // output.
    std::filesystem::create_directories(std::filesystem::path(path).parent_path(), ignored);
    std::vector<std::string> objects;
    if (!source.resources.empty()) {
        const std::string script = path + ".rc";
        const std::string object = path + ".res.o";
        // windres runs the script through the C preprocessor; the system's cpp serves (the
        // scripts name no headers).
        if (!WriteFile(script, source.resources) ||
            !Run({"x86_64-w64-mingw32-windres", "--preprocessor=cpp", "-i", script, "-o", object}, error)) {
            return false;
        }
        objects.push_back(object);
    }
    // A module always gets a .text of its own, so that its sections look like a DLL's.
    const std::string assembly = path + ".s";
    const std::string object = path + ".text.o";
    if (!WriteFile(assembly, ".text\n" + source.code + "\n") ||
        !Run({"x86_64-w64-mingw32-as", "-o", object, assembly}, error)) {
        return false;
    }
    objects.push_back(object);
    // Links the objects as a DLL with entry point 0; the resource object, when present, comes
    // before the code object.
    std::vector<std::string> link = {"x86_64-w64-mingw32-ld", "--dll", "-e", "0", "-o", path};
    link.insert(link.end(), objects.begin(), objects.end());
    return Run(link, error);
}

std::string VersionResourceScript(const std::vector<std::pair<std::string, std::string>>& texts, uint16_t language,
                                  uint16_t codePage)
{
    // Eight hex digits plus the terminator: language 0x409 with code page 1200 gives "040904b0".
    char table[9];
    std::snprintf(table, sizeof table, "%04x%04x", language, codePage);
    std::string script =
        "1 VERSIONINFO\nFILEVERSION 3,1,2,0\nPRODUCTVERSION 3,1,2,0\nFILEOS 0x4\nFILETYPE 0x2\nBEGIN\n"
        "  BLOCK \"StringFileInfo\"\n  BEGIN\n    BLOCK \"" +
        std::string(table) + "\"\n    BEGIN\n";
    for (const auto& [name, value] : texts) {
        script += "      VALUE " + Quoted(name) + ", " + Quoted(value) + "\n";
    }
    // The translation pair is written in decimal, but it names the same language and code page as
    // the string block above.
    script += "    END\n  END\n  BLOCK \"VarFileInfo\"\n  BEGIN\n    VALUE \"Translation\", " +
              std::to_string(language) + ", " + std::to_string(codePage) + "\n  END\nEND\n";
    return script;
}

}  // namespace ZEL::test
