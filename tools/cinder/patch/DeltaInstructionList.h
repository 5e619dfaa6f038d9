#pragma once

#include "cinder/patch/DeltaInstruction.h"

#include <cstdio>
#include <string>
#include <vector>

namespace ZEL {

class DeltaDataSource;
class DeltaProgressUpdater;
class IReadStream;
class IWriteStream;

// How a new file is assembled: instructions in ascending target order without gaps.
class DeltaInstructionList {
public:
    struct Statistics {
        uint64_t addCount = 0;
        uint64_t addBytes = 0;
        uint64_t copyCount = 0;
        uint64_t copyBytes = 0;
    };

    void Append(const DeltaInstruction& instruction);
    void Erase(size_t position);
    void Clear() { m_instructions.clear(); }
    size_t Size() const { return m_instructions.size(); }
    bool Empty() const { return m_instructions.empty(); }
    const DeltaInstruction& operator[](size_t i) const { return m_instructions[i]; }
    const std::vector<DeltaInstruction>& Instructions() const { return m_instructions; }
    Statistics GetStatistics() const;
    // Position of the instruction whose target range holds offset, or Size() when none does.
    size_t FindTarget(uint64_t offset) const;
    // True when the targets follow one another from 0 without gap and end at size.
    bool CoversExactly(uint64_t size) const;

    void WriteText(FILE* file) const;
    // Reads up to the end line "f". False when the input ended before it.
    bool ReadText(FILE* file);
    bool WriteBinary(IWriteStream& stream) const;
    // Reads up to the byte 'f'. False when the input ended before it or a number was damaged.
    bool ReadBinary(IReadStream& stream);

    // Preparation side.
    bool MakeWholeFileAdd(const std::string& path);
    // Resolves second's copies (which refer to the file first produces) through first.
    bool Compose(const DeltaInstructionList& first, const DeltaInstructionList& second);
    void Optimise();

    bool operator==(const DeltaInstructionList& o) const { return m_instructions == o.m_instructions; }

private:
    std::vector<DeltaInstruction> m_instructions;
};

// Writes newPath from the list: copies from the base file (none for a file without one) and
// added bytes from source, strictly in list order.
bool ApplyDelta(const DeltaInstructionList& list, const char* basePath, DeltaDataSource& source,
                const std::string& newPath, DeltaProgressUpdater* updater);

}  // namespace ZEL
