#pragma once

#include "cinder/codec/HexDigits.h"
#include "cinder/patch/DeltaInstructionList.h"

#include <cstdint>
#include <cstdio>
#include <string>

namespace ZEL {

class IReadStream;
class IWriteStream;

// One file of a patch description.
class PatchInstruction {
public:
    enum Type : int32_t { ADD = 0, DELETE = 1, MODIFY = 2, UNKNOWN = 3 };

    static char TypeLetter(int32_t type);
    static int32_t TypeFromLetter(char letter);
    bool HasDeltas() const { return m_type == ADD || m_type == MODIFY; }

    void Write(FILE* file) const;
    // Reads one instruction line (and, for an add or modify, its delta list).
    bool Read(FILE* file);
    bool WriteBinary(IWriteStream& stream) const;
    bool ReadBinary(IReadStream& stream);
    // True when the instruction can be trusted: a safe relative path, sizes that are not
    // negative, and a delta list that builds exactly m_newSize bytes.
    bool IsSound() const { return Problem().empty(); }
    // Why it cannot be trusted; empty when it can.
    std::string Problem() const;

    int32_t m_type = UNKNOWN;
    std::string m_path;
    int64_t m_oldSize = 0;
    FileDigest m_oldDigest{};
    int64_t m_newSize = 0;
    FileDigest m_newDigest{};
    DeltaInstructionList m_deltas;
};

}  // namespace ZEL
