#pragma once
// The command line of a console program: its options ("--name", alone or with a value in the
// next argument) and its operands. "--help" prints the usage on standard output; an option the
// program does not know, an option whose value is missing and a malformed value are named in one
// line on standard error. Either way the program ends at once, having touched nothing: with 0
// after the usage, with 2 after an error. "--" ends the options; "-" alone is an operand.
#include <cstdint>
#include <cstdio>
#include <functional>
#include <limits>
#include <optional>
#include <string>
#include <vector>

namespace ZEL {

class ProgramOptions {
public:
    static constexpr int kUsageShown = 0;
    static constexpr int kUsageError = 2;

    ProgramOptions(std::string program, std::string usage);

    // An option without a value.
    void Flag(const std::string& name, std::function<void()> apply);
    void Flag(const std::string& name, bool& target, bool value = true);
    // An option with a text value; a later occurrence replaces an earlier one unless `apply`
    // collects them.
    void Text(const std::string& name, std::function<void(const std::string&)> apply);
    void Text(const std::string& name, std::string& target);
    // An option with a value that `apply` reads: false makes it malformed, and the error line
    // says that the option takes `expected`.
    void Value(const std::string& name, const std::string& expected, std::function<bool(const std::string&)> apply);
    // An option with a whole decimal number that fits the target (no sign, no blanks).
    template <typename Number>
    void WholeNumber(const std::string& name, Number& target)
    {
        static_assert(std::numeric_limits<Number>::is_integer && !std::numeric_limits<Number>::is_signed);
        Value(name, "a whole number up to " + std::to_string(std::numeric_limits<Number>::max()),
              [&target](const std::string& text) {
                  uint64_t value = 0;
                  if (!ParseWholeNumber(text, std::numeric_limits<Number>::max(), value))
                      return false;
                  target = static_cast<Number>(value);
                  return true;
              });
    }

    // Reads the arguments after the program's name, appending the operands in order. Nothing
    // when the program goes on; otherwise its exit code, the usage or the error already printed.
    std::optional<int> Parse(const std::vector<std::string>& arguments, std::vector<std::string>& operands,
                             FILE* out = stdout, FILE* err = stderr) const;
    std::optional<int> Parse(int argc, const char* const* argv, std::vector<std::string>& operands) const;

    // An error the program finds in its operands, in the same one-line form; returns 2.
    int Fail(const std::string& message, FILE* err = stderr) const;

    // True when `text` is a whole decimal number (digits only) not above `max`.
    static bool ParseWholeNumber(const std::string& text, uint64_t max, uint64_t& value);

    // True when the program is asked for its usage alone: "--help" is its first argument. The
    // programs whose other arguments are not options of their own (a version text, or words
    // passed on for others) take "--help" only there.
    static bool AsksForUsage(const std::vector<std::string>& argumentsWithProgram);
    // For those programs: when the arguments ask for the usage, prints it on standard output
    // and returns true; the program then ends with kUsageShown.
    static bool PrintUsageIfAsked(int argc, const char* const* argv, const char* usage);

private:
    struct Option {
        std::string name;
        bool takesValue = false;
        std::string expected;
        std::function<bool(const std::string&)> apply;
    };
    const Option* Find(const std::string& name) const;

    std::string m_program;
    std::string m_usage;
    std::vector<Option> m_options;
};

}  // namespace ZEL
