/*
 * Reads and writes one patch instruction: a type letter, a relative path, old and new sizes and
 * digests, and, when HasDeltas holds, a delta list after it. The text form is one colon-separated
 * line followed by the delta lines. The binary form packs the same fields through the stream's
 * string, zigzag and raw writers. Read marks a damaged line by clearing the path rather than
 * failing. Problem describes what makes an instruction unusable, or returns empty.
 */
#include "cinder/patch/PatchInstruction.h"

#include "cinder/codec/IReadStream.h"
#include "cinder/codec/IWriteStream.h"
#include "cinder/util/FileOperations.h"
#include "cinder/util/TextLine.h"

#include <cerrno>
#include <cstdlib>
#include <vector>

namespace ZEL {

namespace {

bool ParseSigned(const std::string& text, int64_t& value)
{
    // Rejects empty text, overflow and any trailing character. strtoll still accepts leading
    // spaces and a sign, so "-5" parses and is then refused by Problem.
    if (text.empty())
        return false;
    errno = 0;
    char* end = nullptr;
    long long v = std::strtoll(text.c_str(), &end, 10);
    if (errno != 0 || *end != '\0')
        return false;
    value = v;
    return true;
}

}  // namespace

char PatchInstruction::TypeLetter(int32_t type)
{
    switch (type) {
    case ADD: return 'a';
    case DELETE: return 'd';
    case MODIFY: return 'm';
    // Unknown types are written as '?', which TypeFromLetter reads back as UNKNOWN.
    default: return '?';
    }
}

int32_t PatchInstruction::TypeFromLetter(char letter)
{
    switch (letter) {
    case 'a': return ADD;
    case 'd': return DELETE;
    case 'm': return MODIFY;
    default: return UNKNOWN;
    }
}

void PatchInstruction::Write(FILE* file) const
{
    std::fprintf(file, "%c:%s:%lli:%s:%lli:%s\n", TypeLetter(m_type), m_path.c_str(), static_cast<long long>(m_oldSize),
                 HexDigits::FromDigest(m_oldDigest).c_str(), static_cast<long long>(m_newSize),
                 HexDigits::FromDigest(m_newDigest).c_str());
    if (HasDeltas())
        m_deltas.WriteText(file);
}

bool PatchInstruction::Read(FILE* file)
{
    std::string line;
    TextLineResult r = ReadTextLine(file, line);
    // Only the end of input makes Read fail; every line that is read yields an instruction, sound
    // or not.
    if (r == TextLineResult::End)
        return false;
    std::vector<std::string> fields;
    size_t start = 0;
    // Splits the line at every colon; the last field runs to the end of the line.
    for (;;) {
        size_t colon = line.find(':', start);
        fields.push_back(line.substr(start, colon == std::string::npos ? std::string::npos : colon - start));
        if (colon == std::string::npos)
            break;
        start = colon + 1;
    }
    // A line cut short (or too long to read) cannot be trusted; the instruction stays unsound.
    bool complete = r == TextLineResult::Line && fields.size() >= 6;
    // fields always holds at least one entry, so fields[0] can be read even for an empty line.
    m_type = fields[0].empty() ? UNKNOWN : TypeFromLetter(fields[0][0]);
    if (fields.size() > 1)
        m_path = fields[1];
    if (fields.size() > 2 && !ParseSigned(fields[2], m_oldSize))
        complete = false;
    if (fields.size() > 3)
        HexDigits::ToDigest(fields[3], m_oldDigest);
    if (fields.size() > 4 && !ParseSigned(fields[4], m_newSize))
        complete = false;
    if (fields.size() > 5)
        HexDigits::ToDigest(fields[5], m_newDigest);
    // Since Read still returns true, a cleared path is the only sign of a damaged line.
    if (!complete)
        m_path.clear();
    // The delta lines are read even after a damaged line, so the next instruction starts after the
    // list's end line.
    if (HasDeltas() && !m_deltas.ReadText(file))
        m_path.clear();
    return true;
}

bool PatchInstruction::WriteBinary(IWriteStream& stream) const
{
    // Sizes are zigzag-encoded because they are signed; digests are written raw at their fixed
    // size.
    bool ok = stream.WriteByte(static_cast<uint8_t>(TypeLetter(m_type))) && stream.WriteString(m_path) &&
              stream.WriteZigzag64(m_oldSize) && stream.Write(m_oldDigest.data(), m_oldDigest.size()) &&
              stream.WriteZigzag64(m_newSize) && stream.Write(m_newDigest.data(), m_newDigest.size());
    if (ok && HasDeltas())
        ok = m_deltas.WriteBinary(stream);
    return ok;
}

bool PatchInstruction::ReadBinary(IReadStream& stream)
{
    uint8_t letter;
    if (!stream.ReadByte(letter))
        return false;
    // An unknown letter still reads on as UNKNOWN; only a short read makes this fail.
    m_type = TypeFromLetter(static_cast<char>(letter));
    if (!stream.ReadString(m_path) || !stream.ReadZigzag64(m_oldSize) ||
        !stream.Read(m_oldDigest.data(), m_oldDigest.size()) || !stream.ReadZigzag64(m_newSize) ||
        !stream.Read(m_newDigest.data(), m_newDigest.size()))
        return false;
    if (HasDeltas() && !m_deltas.ReadBinary(stream))
        return false;
    return true;
}

std::string PatchInstruction::Problem() const
{
    // The checks run in this order, so an unsafe path is reported before any size problem.
    if (!IsSafeRelativePath(m_path))
        return "it names the unsafe path '" + m_path + "'";
    if (m_oldSize < 0 || m_newSize < 0)
        return "it gives '" + m_path + "' a negative size";
    // The cast comes after the sign check, so m_newSize is not negative here.
    if (HasDeltas() && !m_deltas.CoversExactly(static_cast<uint64_t>(m_newSize)))
        return "its delta list of '" + m_path + "' does not make a file of the new size";
    return std::string();
}

}  // namespace ZEL
