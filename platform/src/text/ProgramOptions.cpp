/*
 * Registers options as named entries whose apply callback takes the value text and reports whether
 * it was accepted, then walks the arguments once, applying each option as it is met and collecting
 * operands. Flag, Text and WholeNumber all reduce to entries in one list searched by exact name,
 * so the first registration of a name wins. Parse stops at the first usage request or error,
 * printing it and returning the exit code; nothing returned means the program goes on.
 */
#include "text/ProgramOptions.h"

#include <utility>

namespace ZEL {

ProgramOptions::ProgramOptions(std::string program, std::string usage)
    : m_program(std::move(program)), m_usage(std::move(usage))
{
}

void ProgramOptions::Flag(const std::string& name, std::function<void()> apply)
{
    // A flag's apply ignores the value, which Parse leaves empty, and always accepts.
    m_options.push_back({name, false, std::string(), [apply = std::move(apply)](const std::string&) {
                             apply();
                             return true;
                         }});
}

void ProgramOptions::Flag(const std::string& name, bool& target, bool value)
{
    Flag(name, [&target, value] { target = value; });
}

void ProgramOptions::Text(const std::string& name, std::function<void(const std::string&)> apply)
{
    Value(name, std::string(), [apply = std::move(apply)](const std::string& text) {
        apply(text);
        return true;
    });
}

void ProgramOptions::Text(const std::string& name, std::string& target)
{
    Text(name, [&target](const std::string& text) { target = text; });
}

void ProgramOptions::Value(const std::string& name, const std::string& expected,
                           std::function<bool(const std::string&)> apply)
{
    m_options.push_back({name, true, expected, std::move(apply)});
}

const ProgramOptions::Option* ProgramOptions::Find(const std::string& name) const
{
    for (const Option& option : m_options)
        if (option.name == name)
            return &option;
    return nullptr;
}

std::optional<int> ProgramOptions::Parse(const std::vector<std::string>& arguments, std::vector<std::string>& operands,
                                         FILE* out, FILE* err) const
{
    bool optionsEnded = false;
    for (size_t i = 0; i < arguments.size(); ++i) {
        const std::string& argument = arguments[i];
        // Single-character arguments such as "-" and anything not starting with '-' are operands;
        // after "--" every argument is one, including "--help".
        if (optionsEnded || argument.size() < 2 || argument[0] != '-') {
            operands.push_back(argument);
            continue;
        }
        if (argument == "--") {
            optionsEnded = true;
            continue;
        }
        // Recognised anywhere before "--", even after operands or other options.
        if (argument == "--help") {
            std::fputs(m_usage.c_str(), out);
            std::fflush(out);
            return kUsageShown;
        }
        const Option* option = Find(argument);
        if (option == nullptr)
            return Fail("unknown option '" + argument + "'", err);
        std::string value;
        if (option->takesValue) {
            // A value option in last place has no value to take; otherwise the next argument is
            // consumed even when it starts with '-'.
            if (i + 1 >= arguments.size())
                return Fail("option '" + argument + "' needs a value", err);
            value = arguments[++i];
        }
        if (!option->apply(value))
            return Fail("option '" + argument + "' takes " + option->expected + ", not '" + value + "'", err);
    }
    return std::nullopt;
}

std::optional<int> ProgramOptions::Parse(int argc, const char* const* argv, std::vector<std::string>& operands) const
{
    std::vector<std::string> arguments;
    // Skips argv[0], the program name, and writes to the standard streams.
    for (int i = 1; i < argc; ++i)
        arguments.emplace_back(argv[i]);
    return Parse(arguments, operands);
}

int ProgramOptions::Fail(const std::string& message, FILE* err) const
{
    std::fprintf(err, "%s: %s (see %s --help)\n", m_program.c_str(), message.c_str(), m_program.c_str());
    std::fflush(err);
    return kUsageError;
}

bool ProgramOptions::ParseWholeNumber(const std::string& text, uint64_t max, uint64_t& value)
{
    if (text.empty())
        return false;
    uint64_t result = 0;
    for (char c : text) {
        if (c < '0' || c > '9')
            return false;
        const uint64_t digit = static_cast<uint64_t>(c - '0');
        // Rejects before overflowing: with max 255 and result 25, digit 6 gives (255-6)/10 = 24,
        // so it fails, while digit 5 gives 25 and 255 passes.
        if (result > (max - digit) / 10)
            return false;
        result = result * 10 + digit;
    }
    value = result;
    return true;
}

bool ProgramOptions::AsksForUsage(const std::vector<std::string>& argumentsWithProgram)
{
    // Only the first argument after the program name counts, so "prog x --help" is not a usage
    // request.
    return argumentsWithProgram.size() >= 2 && argumentsWithProgram[1] == "--help";
}

bool ProgramOptions::PrintUsageIfAsked(int argc, const char* const* argv, const char* usage)
{
    if (!AsksForUsage(std::vector<std::string>(argv, argv + argc)))
        return false;
    std::fputs(usage, stdout);
    std::fflush(stdout);
    return true;
}

}  // namespace ZEL
