/*
 * Reads, queries and saves an INI-like configuration held in m_sections, a map of sections to
 * key/value maps. ReadStream splits a stream into physical lines and joins lines that end in a
 * backslash into logical lines. ParseLine then treats each logical line as a comment, a dot
 * directive, a "[section]" header, or a "key = value" or "key ?= value" assignment. Directives
 * keep a stack of conditions that turns assignments on and off. An include loads another file into
 * a nested ConfigFile that starts with the current values and is merged back afterwards.
 * "${Section.Key}" references in CONFIG are expanded while reading, and all other references when
 * a value is read through GetValue. SaveAs refuses to overwrite a source that could not be read
 * whole.
 */
#include "config/ConfigFile.h"

#include "config/TextUtils.h"
#include "os/FileRename.h"
#include "text/FormatText.h"
#include "text/StringUtils.h"

#include <algorithm>
#include <climits>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

namespace fs = std::filesystem;

namespace {

std::u16string Utf8ToUtf16(const std::string& text)
{
    return ZEL::ToWide(text);
}

std::string Utf16ToUtf8(const std::u16string& text)
{
    return ZEL::ToUtf8(text);
}

// A physical line holds at most this many bytes of text.
constexpr size_t kMaxLineBytes = 1022;

// CONFIG and ENVIRONMENT are never looked up in m_sections: LookupVariable answers them itself.
// kDefaultFileName also marks an object that has read no file (see ConfigDirVariable).
const std::u16string kDefaultFileName = u"config.cfg";
const std::u16string kDefaultSection = u"default";
const std::u16string kConfigSection = u"CONFIG";
const std::u16string kEnvironmentSection = u"ENVIRONMENT";

// Folds only ASCII letters; every other UTF-16 unit, accented letters included, is compared as it
// stands.
char16_t FoldCase(char16_t c)
{
    return (c >= u'A' && c <= u'Z') ? static_cast<char16_t>(c - u'A' + u'a') : c;
}

bool EqualNoCase(const std::u16string& a, const std::u16string& b)
{
    return a.size() == b.size() &&
           std::equal(a.begin(), a.end(), b.begin(), [](char16_t x, char16_t y) { return FoldCase(x) == FoldCase(y); });
}

bool IsBlank(char16_t c)
{
    return c == u' ' || c == u'\t';
}

// The same six characters that isspace accepts in the C locale, so leading space is skipped as
// strtol would skip it.
bool IsWideSpace(char16_t c)
{
    return c == u' ' || c == u'\t' || c == u'\n' || c == u'\v' || c == u'\f' || c == u'\r';
}

// Splits "Section.Key" at dots; true when exactly two non-empty parts remain.
bool SplitName(const std::u16string& name, std::u16string& section, std::u16string& key)
{
    // A name such as "a.b.c" gives three parts and is refused, so a key cannot contain a dot when
    // it is written as "Section.Key".
    std::vector<std::u16string> parts;
    ZEL::Split(name, u".", parts);
    if (parts.size() != 2)
        return false;
    section = parts[0];
    key = parts[1];
    return true;
}

// The C library's reading of a leading decimal number: white space, an optional sign, then
// digits. digits is false when not one digit was read. The magnitude saturates at limit.
uint64_t ReadLeadingNumber(const std::u16string& text, bool& digits, bool& negative, uint64_t limit,
                           bool* overflow = nullptr)
{
    if (overflow)
        *overflow = false;
    // A sign followed by no digit leaves digits false and returns 0, just as empty text does.
    size_t i = 0;
    while (i < text.size() && IsWideSpace(text[i]))
        ++i;
    negative = false;
    if (i < text.size() && (text[i] == u'+' || text[i] == u'-')) {
        negative = text[i] == u'-';
        ++i;
    }
    digits = false;
    uint64_t value = 0;
    for (; i < text.size() && text[i] >= u'0' && text[i] <= u'9'; ++i) {
        digits = true;
        unsigned d = text[i] - u'0';
        // The test runs before the multiply, so the value never wraps. With limit 2147483648 and
        // text "2147483649": at value 214748364 and d 9, (limit - 9) / 10 is 214748363, so the
        // value saturates. Each later digit keeps it at the limit.
        if (value > (limit - d) / 10) {
            value = limit;
            if (overflow)
                *overflow = true;
        } else
            value = value * 10 + d;
    }
    return value;
}

std::string ToPath(const std::u16string& path)
{
    return Utf16ToUtf8(path);
}

// The canonical form of a path (symbolic links, "." and ".." resolved) as far as it exists;
// the path itself when even that cannot be had.
std::string CanonicalPath(const std::u16string& path)
{
    std::error_code error;
    // weakly_canonical resolves the existing front part of the path and appends the rest
    // lexically, so a file that does not exist yet still gets a comparable form.
    fs::path canonical = fs::weakly_canonical(fs::path(ToPath(path)), error);
    if (error)
        return ToPath(path);
    return canonical.string();
}

// Reads one physical line of at most kMaxLineBytes bytes. A line end is LF or CR LF; the CR of
// a CR LF pair is no part of the line (so a line holding only CR LF is empty), while other
// CRs are text and count towards the limit. tooLong is set when the line went on beyond it.
bool ReadPhysicalLine(std::istream& input, std::string& line, bool& tooLong)
{
    // Reads byte by byte straight from the streambuf, bypassing getline, so the length limit can
    // be enforced without buffering a whole overlong line.
    line.clear();
    tooLong = false;
    std::streambuf* buffer = input.rdbuf();
    using Traits = std::char_traits<char>;
    bool any = false;
    for (;;) {
        Traits::int_type c = buffer->sbumpc();
        if (Traits::eq_int_type(c, Traits::eof())) {
            input.setstate(std::ios::eofbit);
            break;
        }
        any = true;
        // An LF at the limit is still accepted, so 1022 text bytes followed by LF (or by CR LF, CR
        // stored at position 1021) is a complete line.
        if (c == '\n') {
            if (!line.empty() && line.back() == '\r')
                line.pop_back();
            break;
        }
        // At the limit, only a CR that begins CR LF may still end the line; any other byte makes
        // the line too long. The stream is then marked failed so ReadStream stops reading.
        if (line.size() == kMaxLineBytes) {
            if (c == '\r' && Traits::eq_int_type(buffer->sgetc(), '\n')) {
                buffer->sbumpc();
                break;
            }
            tooLong = true;
            input.setstate(std::ios::failbit);
            break;
        }
        line.push_back(Traits::to_char_type(c));
    }
    // True even for an empty line, so a bare LF is reported as a line and not as the end of input.
    // At the end of a file without a final LF, the partial line is returned together with eofbit.
    return any;
}

}  // namespace

// A sentinel passed as the default so that the typed getters can tell a missing key from one whose
// value is empty.
const std::u16string ConfigFile::kNotFound = u"__not found__";

// Orders strings ignoring ASCII case, so "Name" and "name" compare as equivalent.
bool ConfigFile::KeyLess::operator()(const std::u16string& a, const std::u16string& b) const
{
    return std::lexicographical_compare(a.begin(), a.end(), b.begin(), b.end(),
                                        [](char16_t x, char16_t y) { return FoldCase(x) < FoldCase(y); });
}

ConfigFile::ConfigFile() : m_fileName(kDefaultFileName), m_currentSection(kDefaultSection)
{
    // If the working directory cannot be read, m_configDirectory stays empty, and relative paths
    // are then made absolute against "/".
    std::error_code error;
    fs::path cwd = fs::current_path(error);
    if (!error)
        m_configDirectory = Utf8ToUtf16(cwd.string());
}

ConfigFile::~ConfigFile() = default;

// ---------------------------------------------------------------------------------------
// Reading

bool ConfigFile::Load(const std::u16string& path, bool required)
{
    // A folder opens as a stream on Linux and reads as empty: it is no file to read.
    std::error_code error;
    // Both here and for a file that will not open, the result is !required: a missing optional
    // file counts as success, and a missing required one stops the caller's read.
    if (fs::is_directory(ToPath(path), error))
        return !required;
    std::ifstream input(ToPath(path), std::ios::binary);
    if (!input.is_open())
        return !required;
    return ReadStream(input, path);
}

bool ConfigFile::ReadStream(std::istream& input, const std::u16string& path)
{
    // m_fileName becomes the absolute path of the file being read, which is what ConfigDirVariable
    // and Include's self-check compare against.
    m_fileName = path;
    MakeAbsolutePath(m_fileName);
    const std::u16string savedDirectory = m_configDirectory;
    // Relative includes inside this file resolve against its own folder. The folder of the outer
    // file is restored at the end of this function.
    ZEL::SplitPath(m_fileName, &m_configDirectory, nullptr, nullptr);
    // The canonical path stays on m_readChain while this file is being read, and Include checks
    // new files against it to refuse include cycles.
    m_readChain.push_back(CanonicalPath(m_fileName));

    bool result = true;
    bool complete = true;
    bool continuing = false;
    std::u16string accumulator;
    std::string line;
    bool tooLong = false;
    // After a too-long line or at end of input the stream is no longer good, so at most one line
    // is read past a failure.
    while (input.good()) {
        if (!ReadPhysicalLine(input, line, tooLong))
            break;
        if (line.compare(0, 3, "\xEF\xBB\xBF") == 0)
            line.erase(0, 3);
        // Skipping empty lines lets "a = 1\" followed by a blank line and "2" still join into "a =
        // 12".
        if (line.empty())
            continue;  // an empty line does not end a pending continuation
        // Removes a lone trailing CR, which ReadPhysicalLine keeps as text.
        while (!line.empty() && (line.back() == '\r' || line.back() == '\n'))
            line.pop_back();
        continuing = !line.empty() && line.back() == '\\';
        if (continuing)
            line.pop_back();
        std::u16string text;
        if (!ZEL::Utf8ToWideStrict(line.c_str(), text))
            complete = false;  // the line contributes nothing; its text would be lost on save
        accumulator += text;
        if (continuing)
            continue;
        // A false result from ParseLine (a bad line, an .error, or a failed required include)
        // stops reading the rest of the file.
        result = ParseLine(accumulator);
        accumulator.clear();
        if (!result)
            break;
    }
    // continuing is still true when the last line ends in a backslash; its accumulated text is
    // never parsed, so the source is marked as not fully read.
    if (tooLong || !result || continuing)
        complete = false;

    if (!complete)
        m_incompleteSources.push_back(m_fileName);
    // The pop pairs with the push above, so the chain again lists only the files that are still
    // open outward from here.
    m_readChain.pop_back();
    m_configDirectory = savedDirectory;
    return result;
}

bool ConfigFile::ParseLine(const std::u16string& logicalLine)
{
    std::u16string line = logicalLine;
    ZEL::Trim(line);
    if (line.empty())
        return true;
    // Comment lines are skipped before the directive check, so they are ignored even inside an
    // inactive conditional block.
    if (line[0] == u'#' || line[0] == u';' || line.compare(0, 2, u"//") == 0)
        return true;
    // Directives are handled even while inactive, so a nested .if, .else and .endif still pair up
    // inside a skipped block.
    if (line[0] == u'.') {
        size_t end = line.find_first_of(u" \t", 1);
        // Without a blank, the whole rest of the line is the name; ".endif" gives name "endif" and
        // an empty argument.
        std::u16string name = line.substr(1, end == std::u16string::npos ? end : end - 1);
        std::u16string argument = end == std::u16string::npos ? u"" : line.substr(end);
        ZEL::Trim(name);
        ZEL::Trim(argument);
        return ProcessDirective(name, argument);
    }
    if (!m_active)
        return true;
    // "[]" has no name and fails the line, which stops reading the file.
    if (line.front() == u'[' && line.back() == u']') {
        if (line.size() < 3)
            return false;
        m_currentSection = line.substr(1, line.size() - 2);
        return true;
    }
    // A line with no blank, '=' or '?' at all, such as "flag", is neither an assignment nor
    // anything else, so it fails.
    size_t keyEnd = line.find_first_of(u" \t=?");
    if (keyEnd == std::u16string::npos)
        return false;

    std::u16string key = line.substr(0, keyEnd);
    size_t pos = keyEnd;
    while (pos < line.size() && IsBlank(line[pos]))
        ++pos;
    size_t opStart = pos;
    // All adjacent '=' and '?' characters form the operator, so "a == b" yields "==", which is
    // then refused.
    while (pos < line.size() && (line[pos] == u'=' || line[pos] == u'?'))
        ++pos;
    std::u16string op = line.substr(opStart, pos - opStart);
    while (pos < line.size() && IsBlank(line[pos]))
        ++pos;
    std::u16string value = line.substr(pos);
    if (op != u"=" && op != u"?=")
        return false;

    std::u16string expanded;
    // Only CONFIG references are expanded now, because ${CONFIG.DIR} depends on which file is
    // being read. Other references stay literal for GetValue. If a "${" has no closing brace, the
    // raw value is kept.
    if (ExpandVariables(value, expanded, {}, kConfigSection))
        value = expanded;
    // Unquoting runs after expansion, so an expanded reference can sit inside quotes.
    ZEL::Unquote(key);
    ZEL::Unquote(value);

    KeyMap& keys = m_sections[m_currentSection];
    // "=" overwrites an existing key; "?=" sets it only when the key is still missing in this
    // section.
    if (op == u"=")
        keys[key] = value;
    else
        keys.emplace(key, value);
    return true;
}

void ConfigFile::UpdateActive()
{
    // All conditions must hold; with an empty stack, every assignment is active.
    m_active = std::all_of(m_conditions.begin(), m_conditions.end(), [](bool b) { return b; });
}

bool ConfigFile::ProcessDirective(const std::u16string& name, const std::u16string& argument)
{
    if (name == u"ifdef" || name == u"ifndef" || name == u"if" || name == u"ifnot") {
        std::u16string section, key;
        if (!SplitName(argument, section, key))
            return false;
        // The condition is evaluated even inside an inactive block. It cannot change the outcome
        // there, but it keeps the stack depth in step with the .endif lines.
        bool entry;
        if (name == u"ifdef")
            entry = !LookupVariable(section, key, u"").empty();
        else if (name == u"ifndef")
            entry = LookupVariable(section, key, u"").empty();
        else if (name == u"if")
            entry = GetBool(section, key, false);
        else
            entry = !GetBool(section, key, false);
        m_conditions.push_back(entry);
        UpdateActive();
        return true;
    }
    if (name == u"else") {
        if (m_conditions.empty())
            return false;
        // Flips only the innermost condition; an inactive outer block keeps the whole branch
        // inactive.
        m_conditions.back() = !m_conditions.back();
        UpdateActive();
        return true;
    }
    if (name == u"endif") {
        if (m_conditions.empty())
            return false;
        m_conditions.pop_back();
        UpdateActive();
        return true;
    }
    // Anything other than a conditional directive is ignored inside a false branch, so an .error
    // or .include there has no effect.
    if (!m_active)
        return true;
    if (name == u"error")
        return false;
    if (name == u"warning" || name == u"info")
        return true;
    if (name == u"include")
        return Include(argument, true);
    if (name == u"includeoptional")
        return Include(argument, false);
    // An unknown directive fails the line, and reading stops.
    return false;
}

bool ConfigFile::Include(const std::u16string& argument, bool required)
{
    std::u16string path = argument;
    ZEL::Trim(path);
    ZEL::Unquote(path);
    // The path is made absolute against the folder of the file being read (m_configDirectory)
    // before its variables are expanded.
    MakeAbsolutePath(path);
    std::u16string expanded;
    // An include whose path has an unclosed or malformed reference is skipped, not failed.
    if (!ExpandVariables(path, expanded, {}, u""))
        return true;
    if (expanded == m_fileName)
        return true;  // a file does not include itself

    // Any other way back to a file that is being read (A includes B includes A, or one file
    // under two spellings) would recurse without end: refuse it, and bound the depth.
    if (m_readChain.size() >= kMaxIncludeDepth)
        return false;
    const std::string canonical = CanonicalPath(expanded);
    if (std::find(m_readChain.begin(), m_readChain.end(), canonical) != m_readChain.end())
        return false;

    // The nested object gets the current read chain, for cycle detection, and a copy of the
    // current values. That way ?=, .ifdef and references in the included file see what has been
    // read so far.
    ConfigFile nested;
    nested.m_readChain = m_readChain;
    nested.Merge(*this);
    // The included file starts in the "default" section, and the includer's current section is
    // unchanged afterwards.
    if (!nested.Load(expanded, required))
        return false;
    // Values set or overwritten by the included file replace this object's values.
    Merge(nested);
    // Text the included file lost (a line that is not UTF-8) is lost for this object too.
    m_incompleteSources.insert(m_incompleteSources.end(), nested.m_incompleteSources.begin(),
                               nested.m_incompleteSources.end());
    return true;
}

// ---------------------------------------------------------------------------------------
// Variables

std::u16string ConfigFile::ConfigDirVariable() const
{
    // With no file read, the directory is empty; otherwise it is the folder of the file being
    // read, so inside an include it names the included file's folder.
    if (m_fileName == kDefaultFileName)
        return u"";
    std::u16string folder;
    ZEL::SplitPath(m_fileName, &folder, nullptr, nullptr);
    while (!folder.empty() && folder.back() == u'/')
        folder.pop_back();
    return folder;
}

std::u16string ConfigFile::LookupVariable(const std::u16string& section, const std::u16string& key,
                                          const std::u16string& defaultValue) const
{
    // Section names are matched exactly here, not through KeyLess, so "config.DIR" is looked up as
    // an ordinary section.
    if (section == kConfigSection) {
        if (key == u"DIR")
            return ConfigDirVariable();
        return defaultValue;
    }
    // An unset environment variable gives an empty string, not defaultValue, so GetValue never
    // reports it as missing.
    if (section == kEnvironmentSection) {
        if (key == u"CWD" || key == u"PWD") {
            std::error_code error;
            fs::path cwd = fs::current_path(error);
            return error ? u"" : Utf8ToUtf16(cwd.string());
        }
        const char* value = std::getenv(Utf16ToUtf8(key).c_str());
        return value ? Utf8ToUtf16(value) : u"";
    }
    auto s = m_sections.find(section);
    if (s == m_sections.end())
        return defaultValue;
    auto k = s->second.find(key);
    if (k == s->second.end())
        return defaultValue;
    return k->second;
}

bool ConfigFile::ExpandVariables(const std::u16string& input, std::u16string& output,
                                 const std::vector<std::u16string>& chain, const std::u16string& context) const
{
    output.clear();
    size_t pos = 0;
    for (;;) {
        size_t start = input.find(u"${", pos);
        if (start == std::u16string::npos) {
            output.append(input, pos, std::u16string::npos);
            return true;
        }
        output.append(input, pos, start - pos);
        size_t end = input.find(u'}', start + 2);
        // An unclosed "${" fails the whole expansion; callers then keep the unexpanded text.
        if (end == std::u16string::npos)
            return false;
        std::u16string name = input.substr(start + 2, end - start - 2);
        std::u16string section, key;
        // A reference without exactly two parts, such as "${HOME}", also fails the whole
        // expansion.
        if (name.find(u'.') == std::u16string::npos || !SplitName(name, section, key))
            return false;
        pos = end + 1;
        // With a context, references to other sections are copied back unchanged so a later
        // expansion can resolve them.
        if (!context.empty() && section != context) {
            output += u"${" + name + u"}";
            continue;
        }
        // The chain holds the names currently being expanded. If a.x refers to ${a.y} and a.y
        // refers back to ${a.x}, the inner level finds a.y already on the chain and fails. That
        // level then appends its raw text, so expansion always ends.
        if (std::find(chain.begin(), chain.end(), name) != chain.end())
            return false;  // a reference cycle
        std::u16string raw = LookupVariable(section, key, u"");
        std::vector<std::u16string> nestedChain = chain;
        nestedChain.push_back(name);
        std::u16string nested;
        // Nested values are expanded with no context, so an ENVIRONMENT reference inside a
        // looked-up value is resolved as well.
        if (ExpandVariables(raw, nested, nestedChain, u""))
            output += nested;
        else
            output += raw;
    }
}

// ---------------------------------------------------------------------------------------
// Writing

bool ConfigFile::Write(std::ostream& output) const
{
    for (const auto& [section, keys] : m_sections) {
        output << '[' << Utf16ToUtf8(section) << "]\r\n";
        for (const auto& entry : keys) {
            std::u16string key = entry.first;
            // Values are written expanded through GetValue, so references are saved as their
            // values at the time of writing.
            std::u16string value = GetValue(section, key, u"");
            // Text that already looks quoted is quoted again, so the Unquote in ParseLine gives
            // back the original quotes.
            if (ZEL::IsQuoted(key))
                ZEL::Quote(key);
            if (ZEL::IsQuoted(value))
                ZEL::Quote(value);
            // A trailing backslash would continue the line when read back.
            if (!value.empty() && value.back() == u'\\')
                ZEL::Quote(value);
            output << Utf16ToUtf8(key) << " = " << Utf16ToUtf8(value) << "\r\n";
        }
        output << "\r\n";
    }
    // Errors on the stream are not checked here; the caller sees them on the stream itself.
    return true;
}

bool ConfigFile::SaveAs(const std::u16string& path) const
{
    // A relative path names a file in the working directory, as opening it would.
    std::error_code error;
    // Normalising makes the comparison below match spellings such as "./a/../x.cfg".
    fs::path absolute = fs::absolute(fs::path(ToPath(path)), error);
    if (error)
        return false;
    const std::string targetPath = absolute.lexically_normal().string();
    for (const std::u16string& source : m_incompleteSources) {
        // equivalent fails (setting error) when the target does not exist yet; that case is not
        // counted as a match.
        if (ToPath(source) == targetPath || fs::equivalent(ToPath(source), targetPath, error))
            return false;  // would drop everything after the point where reading stopped
    }
    std::ostringstream text;
    Write(text);
    // Written through a symbolic link, as opening the file would; a replaced file keeps its mode.
    ZEL::os::ReplaceOptions options;
    options.throughLink = true;
    const std::string bytes = text.str();
    // ReplaceFile returns 0 on success.
    return ZEL::os::ReplaceFile(targetPath, bytes.data(), bytes.size(), options) == 0;
}

// ---------------------------------------------------------------------------------------
// Typed access

std::u16string ConfigFile::GetValue(const std::u16string& section, const std::u16string& key,
                                    const std::u16string& defaultValue) const
{
    std::u16string raw = LookupVariable(section, key, defaultValue);
    std::u16string expanded;
    // All sections are expanded here, unlike during reading; text with a malformed reference is
    // returned raw.
    if (ExpandVariables(raw, expanded, {}, u""))
        return expanded;
    return raw;
}

std::string ConfigFile::GetValue(const std::u16string& section, const std::u16string& key,
                                 const std::string& defaultValue) const
{
    std::u16string value = GetValue(section, key, kNotFound);
    if (value == kNotFound)
        return defaultValue;
    return Utf16ToUtf8(value);
}

bool ConfigFile::GetBool(const std::u16string& section, const std::u16string& key, bool defaultValue) const
{
    std::u16string value = GetValue(section, key, kNotFound);
    if (EqualNoCase(value, u"True"))
        return true;
    bool digits = false, negative = false;
    // Any leading number other than zero is true, so "-1" and "7 days" are true. Text with no
    // digits reads as 0 and falls through to the checks below.
    if (ReadLeadingNumber(value, digits, negative, UINT64_MAX) != 0)
        return true;
    if (EqualNoCase(value, u"False"))
        return false;
    // Only exactly "0" is false. A missing key (still kNotFound) or text such as "yes" gives
    // defaultValue.
    if (value == u"0")
        return false;
    return defaultValue;
}

int32_t ConfigFile::GetInt(const std::u16string& section, const std::u16string& key, int32_t defaultValue) const
{
    std::u16string value = GetValue(section, key, kNotFound);
    if (value == kNotFound)
        return defaultValue;
    bool digits = false, negative = false;
    // The magnitude may reach one past INT32_MAX for the negative limit.
    uint64_t magnitude = ReadLeadingNumber(value, digits, negative, uint64_t(INT32_MAX) + 1);
    if (!digits)
        return defaultValue;
    if (negative)
        return static_cast<int32_t>(-static_cast<int64_t>(magnitude));
    return magnitude > uint64_t(INT32_MAX) ? INT32_MAX : static_cast<int32_t>(magnitude);
}

uint64_t ConfigFile::GetUInt64(const std::u16string& section, const std::u16string& key, uint64_t defaultValue) const
{
    std::u16string value = GetValue(section, key, kNotFound);
    if (value == kNotFound)
        return defaultValue;
    bool digits = false, negative = false, overflow = false;
    uint64_t magnitude = ReadLeadingNumber(value, digits, negative, UINT64_MAX, &overflow);
    if (!digits)
        return defaultValue;
    if (overflow)
        return UINT64_MAX;  // out of range, whatever the sign
    // Like strtoull, a negative number wraps modulo 2^64, so "-1" gives UINT64_MAX.
    return negative ? uint64_t(0) - magnitude : magnitude;
}

void ConfigFile::GetSections(std::vector<std::u16string>& sections) const
{
    // Appends to the vector without clearing it first. The order is the map's.
    for (const auto& entry : m_sections)
        sections.push_back(entry.first);
}

void ConfigFile::GetKeys(const std::u16string& section, std::vector<std::u16string>& keys) const
{
    // For an unknown section, keys is left unchanged.
    auto s = m_sections.find(section);
    if (s == m_sections.end())
        return;
    for (const auto& entry : s->second)
        keys.push_back(entry.first);
}

void ConfigFile::SetValue(const std::u16string& section, const std::u16string& key, const std::u16string& value)
{
    m_sections[section][key] = value;
}

void ConfigFile::SetValue(const std::u16string& section, const std::u16string& key, const char16_t* value)
{
    SetValue(section, key, std::u16string(value ? value : u""));
}

void ConfigFile::SetValue(const std::u16string& section, const std::u16string& key, const std::string& value)
{
    SetValue(section, key, Utf8ToUtf16(value));
}

void ConfigFile::SetValue(const std::u16string& section, const std::u16string& key, const char* value)
{
    SetValue(section, key, std::string(value ? value : ""));
}

void ConfigFile::SetInt(const std::u16string& section, const std::u16string& key, int32_t value)
{
    SetValue(section, key, ZEL::FormatTextString("%lu", static_cast<uint32_t>(value)));
}

void ConfigFile::SetUInt64(const std::u16string& section, const std::u16string& key, uint64_t value)
{
    SetValue(section, key, ZEL::FormatTextString("%llu", value));
}

void ConfigFile::SetFloat(const std::u16string& section, const std::u16string& key, float value)
{
    // "%f" writes six decimals, so 1.5 is stored as "1.500000".
    SetValue(section, key, ZEL::FormatTextString("%f", value));
}

bool ConfigFile::RemoveKey(const std::u16string& section, const std::u16string& key)
{
    auto s = m_sections.find(section);
    if (s == m_sections.end())
        return false;
    auto k = s->second.find(key);
    if (k == s->second.end())
        return false;
    s->second.erase(k);
    // An emptied section is removed, so Write prints no empty header for it.
    if (s->second.empty())
        m_sections.erase(s);
    return true;
}

void ConfigFile::Merge(const ConfigFile& other)
{
    // Copies raw stored text through LookupVariable, so references stay unexpanded and existing
    // keys are overwritten.
    for (const auto& [section, keys] : other.m_sections)
        for (const auto& entry : keys)
            SetValue(section, entry.first, other.LookupVariable(section, entry.first, u""));
}

// ---------------------------------------------------------------------------------------
// Paths

bool ConfigFile::MakeAbsolutePath(std::u16string& path) const
{
    return MakeAbsolutePath(m_configDirectory, path);
}

bool ConfigFile::MakeAbsolutePath(const std::u16string& base, std::u16string& path)
{
    // A path beginning with "/" is returned unchanged, without removing "." or "..".
    if (!path.empty() && path[0] == u'/')
        return true;
    std::u16string joined = base + u"/" + path;
    std::vector<std::u16string> parts, segments;
    ZEL::Split(joined, u"/", parts);
    for (const std::u16string& part : parts) {
        if (part == u".")
            continue;
        // ".." drops the previous segment; with none left, it is ignored, so the result never
        // climbs above the root.
        if (part == u"..") {
            if (!segments.empty())
                segments.pop_back();
            continue;
        }
        segments.push_back(part);
    }
    std::u16string result;
    for (const std::u16string& segment : segments)
        result += u"/" + segment;
    // A trailing "/" on the input is kept, and a path that reduces to nothing becomes "/".
    if (result.empty() || joined.back() == u'/')
        result += u"/";
    path = result;
    return true;
}
