/*
 * Holds the instructions that build a new file from copies (ranges of a base file) and adds
 * (ranges of delta data), kept in target-offset order. A list is read and written as text lines or
 * as a compact binary form. Compose rewrites a list against an earlier one, Optimise merges small
 * or adjacent pieces, and ApplyDelta streams each range into the output in order. FindTarget's
 * binary search and the binary form both rely on targets rising from 0 without gaps, which is what
 * CoversExactly checks.
 */
#include "cinder/patch/DeltaInstructionList.h"

#include "cinder/codec/IReadStream.h"
#include "cinder/codec/IWriteStream.h"
#include "cinder/patch/DeltaDataSource.h"
#include "cinder/patch/DeltaSliceProgress.h"
#include "cinder/util/FileOperations.h"
#include "cinder/util/TextLine.h"
#include "cinder/util/TokenReader.h"

#include <algorithm>
#include <cstring>

namespace ZEL {

namespace {

constexpr uint64_t kMergeThreshold = 1000;

// Reads comma-separated unsigned decimal numbers; returns how many were read (stops at the first
// character that does not continue the list, or at a number too large for 64 bits).
int ParseNumbers(const char* text, uint64_t* values, int max)
{
    int n = 0;
    while (n < max) {
        // A list must start with a digit; text with an empty or non-digit start reads zero
        // numbers.
        if (*text < '0' || *text > '9')
            break;
        uint64_t v = 0;
        for (; *text >= '0' && *text <= '9'; ++text) {
            uint64_t d = static_cast<uint64_t>(*text - '0');
            // Stops before v * 10 + d would pass UINT64_MAX and returns only the numbers completed
            // so far; the partial number is dropped.
            if (v > (UINT64_MAX - d) / 10)
                return n;
            v = v * 10 + d;
        }
        values[n++] = v;
        // Any character but a comma ends the list, so "5,7x" reads two numbers and ignores the
        // rest.
        if (*text != ',')
            break;
        ++text;
    }
    return n;
}

}  // namespace

void DeltaInstructionList::Append(const DeltaInstruction& instruction)
{
    m_instructions.push_back(instruction);
}

void DeltaInstructionList::Erase(size_t position)
{
    // A position past the end is ignored rather than erased.
    if (position < m_instructions.size())
        m_instructions.erase(m_instructions.begin() + static_cast<ptrdiff_t>(position));
}

DeltaInstructionList::Statistics DeltaInstructionList::GetStatistics() const
{
    Statistics s;
    for (const DeltaInstruction& d : m_instructions) {
        if (d.type == DeltaInstruction::ADD) {
            ++s.addCount;
            s.addBytes += d.length;
        } else {
            ++s.copyCount;
            s.copyBytes += d.length;
        }
    }
    return s;
}

size_t DeltaInstructionList::FindTarget(uint64_t offset) const
{
    // upper_bound finds the first instruction that starts after offset, so the one before it is
    // the last that starts at or before offset. With ranges [0,10) and [10,15), offset 12 gives
    // index 1 and offset 15 gives Size(). This needs the list sorted by target.
    auto it = std::upper_bound(m_instructions.begin(), m_instructions.end(), offset,
                               [](uint64_t v, const DeltaInstruction& d) { return v < d.targetOffset; });
    if (it == m_instructions.begin())
        return m_instructions.size();
    --it;
    // This test catches an offset that falls in a gap or past the last range.
    if (offset - it->targetOffset >= it->length)
        return m_instructions.size();
    return static_cast<size_t>(it - m_instructions.begin());
}

bool DeltaInstructionList::CoversExactly(uint64_t size) const
{
    uint64_t next = 0;
    for (const DeltaInstruction& d : m_instructions) {
        // A length whose end would pass 64 bits is also rejected, so next never wraps.
        if (d.targetOffset != next || d.length > UINT64_MAX - next)
            return false;
        // A copy's source end must also fit in 64 bits.
        if (d.type == DeltaInstruction::COPY && d.length > UINT64_MAX - d.sourceOffset)
            return false;
        next += d.length;
    }
    return next == size;
}

void DeltaInstructionList::WriteText(FILE* file) const
{
    for (const DeltaInstruction& d : m_instructions) {
        if (d.type == DeltaInstruction::ADD)
            std::fprintf(file, "a%llu,%llu\n", static_cast<unsigned long long>(d.targetOffset),
                         static_cast<unsigned long long>(d.length));
        else
            std::fprintf(file, "c%llu,%llu,%llu\n", static_cast<unsigned long long>(d.targetOffset),
                         static_cast<unsigned long long>(d.length), static_cast<unsigned long long>(d.sourceOffset));
    }
    // The end line lets ReadText tell a complete list from one that was cut short.
    std::fputs("f\n", file);
}

bool DeltaInstructionList::ReadText(FILE* file)
{
    std::string line;
    for (;;) {
        TextLineResult r = ReadTextLine(file, line);
        if (r == TextLineResult::End)
            return false;  // the end line never came
        // Overlong and blank lines are skipped; they do not end the list.
        if (r == TextLineResult::TooLong || line.empty())
            continue;
        if (line[0] == 'f')
            return true;
        uint64_t v[3];
        if (line[0] == 'c') {
            // A copy needs all three numbers: "c10,5,300" copies 5 bytes from base offset 300 to
            // target 10. A line that reads fewer numbers is dropped.
            if (ParseNumbers(line.c_str() + 1, v, 3) == 3)
                Append({DeltaInstruction::COPY, v[0], v[1], v[2]});
        } else if (line[0] == 'a') {
            // An add takes exactly two numbers. "a0,10,4" reads three and is dropped, and so is
            // any line with another leading letter.
            if (ParseNumbers(line.c_str() + 1, v, 3) == 2)
                Append({DeltaInstruction::ADD, v[0], v[1], 0});
        }
    }
}

// Target offsets are not written, because ReadBinary rebuilds them as the running sum of lengths.
// The binary form therefore holds only gap-free lists that start at 0.
bool DeltaInstructionList::WriteBinary(IWriteStream& stream) const
{
    bool ok = true;
    for (const DeltaInstruction& d : m_instructions) {
        if (d.type == DeltaInstruction::ADD) {
            ok = ok && stream.WriteByte('a') && stream.WriteVarint64(d.length);
        } else {
            ok = ok && stream.WriteByte('c') && stream.WriteVarint64(d.length) && stream.WriteVarint64(d.sourceOffset);
        }
    }
    // The end byte is written even after an earlier write failed, but any failure still makes the
    // result false.
    return stream.WriteByte('f') && ok;
}

bool DeltaInstructionList::ReadBinary(IReadStream& stream)
{
    // Targets start at 0 and advance by each instruction's length.
    uint64_t target = 0;
    for (;;) {
        uint8_t kind;
        if (!stream.ReadByte(kind))
            return false;  // cut before the end byte
        if (kind == 'f')
            return true;
        // Any kind byte other than 'a', 'c' or 'f' is skipped without reading numbers.
        if (kind == 'a') {
            uint64_t length;
            if (!stream.ReadVarint64(length))
                return false;
            Append({DeltaInstruction::ADD, target, length, 0});
            target += length;
        } else if (kind == 'c') {
            uint64_t length, source;
            if (!stream.ReadVarint64(length) || !stream.ReadVarint64(source))
                return false;
            Append({DeltaInstruction::COPY, target, length, source});
            target += length;
        }
    }
}

bool DeltaInstructionList::MakeWholeFileAdd(const std::string& path)
{
    // The list is cleared first, so a failed size lookup leaves it empty.
    Clear();
    int64_t size = GetFileSize(path);
    if (size < 0)
        return false;
    Append({DeltaInstruction::ADD, 0, static_cast<uint64_t>(size), 0});
    return true;
}

bool DeltaInstructionList::Compose(const DeltaInstructionList& first, const DeltaInstructionList& second)
{
    // Appends to this list without clearing it. Adds and empty copies of second pass through
    // unchanged; its other copies are rewritten in terms of first's sources.
    bool ok = true;
    for (const DeltaInstruction& d : second.m_instructions) {
        if (d.type != DeltaInstruction::COPY || d.length == 0) {
            Append(d);
            continue;
        }
        // Starts at the instruction of first whose target range holds the copy's source offset.
        size_t i = first.FindTarget(d.sourceOffset);
        uint64_t position = d.sourceOffset;
        uint64_t done = 0;
        while (done < d.length) {
            if (i >= first.Size()) {
                ok = false;  // the copy reaches beyond the file the first list builds
                break;
            }
            const DeltaInstruction& f = first[i];
            uint64_t into = position - f.targetOffset;
            // Each piece ends at the copy's end or at the end of first's instruction, whichever
            // comes first. For example, a 30-byte copy from offset 95, with first holding [90,100)
            // and [100,200), gives a 5-byte piece and then a 25-byte piece.
            uint64_t piece = std::min(d.length - done, f.length - into);
            DeltaInstruction out;
            out.targetOffset = d.targetOffset + done;
            out.length = piece;
            // A piece of one of first's copies becomes a copy from the original base, shifted by
            // the same distance into it. A piece of one of first's adds stays an add at the new
            // target.
            if (f.type == DeltaInstruction::COPY) {
                out.type = DeltaInstruction::COPY;
                out.sourceOffset = f.sourceOffset + into;
            } else {
                out.type = DeltaInstruction::ADD;
            }
            Append(out);
            done += piece;
            position += piece;
            // Because first's ranges are contiguous, the next piece starts at the next index.
            ++i;
        }
    }
    return ok;
}

void DeltaInstructionList::Optimise()
{
    std::vector<DeltaInstruction>& v = m_instructions;
    // Sum of the consecutive copies after position i; 0 when there are none or they run to the end.
    auto copyRunAfter = [&v](size_t i, size_t& runEnd) -> uint64_t {
        uint64_t sum = 0;
        size_t j = i + 1;
        while (j < v.size() && v[j].type == DeltaInstruction::COPY)
            sum += v[j++].length;
        runEnd = j;
        // A run that reaches the end returns 0, so trailing copies are never folded into an add.
        return j < v.size() ? sum : 0;
    };

    // Short leading copies are cheaper as part of the add that follows them.
    size_t leading = 0;
    uint64_t leadingBytes = 0;
    while (leading < v.size() && v[leading].type == DeltaInstruction::COPY)
        leadingBytes += v[leading++].length;
    // For example, COPY [0,200) followed by ADD [200,230) becomes ADD [0,230). A list made only of
    // copies, or leading copies of kMergeThreshold bytes or more, is left unchanged.
    if (leading > 0 && leading < v.size() && leadingBytes < kMergeThreshold) {
        DeltaInstruction& add = v[leading];
        add.targetOffset -= leadingBytes;
        add.length += leadingBytes;
        v.erase(v.begin(), v.begin() + static_cast<ptrdiff_t>(leading));
    }

    // The result is built in a second vector and swapped in, so v can still be read by index while
    // merging.
    std::vector<DeltaInstruction> out;
    out.reserve(v.size());
    size_t i = 0;
    while (i < v.size()) {
        DeltaInstruction current = v[i];
        size_t next = i + 1;
        for (;;) {
            if (next >= v.size())
                break;
            if (current.type == DeltaInstruction::ADD) {
                // Adjacent adds merge outright.
                if (v[next].type == DeltaInstruction::ADD) {
                    current.length += v[next].length;
                    ++next;
                    continue;
                }
                size_t runEnd;
                uint64_t run = copyRunAfter(next - 1, runEnd);
                // Copies between two adds that total under kMergeThreshold bytes are absorbed. For
                // example, ADD(0,100), COPY(100,50), ADD(150,20) becomes ADD(0,170) once the last
                // add merges as well.
                if (run != 0 && run < kMergeThreshold) {
                    current.length += run;
                    next = runEnd;
                    continue;
                }
                break;
            }
            const DeltaInstruction& n = v[next];
            // Copies merge only when both their target ranges and their source ranges continue
            // each other. For example, COPY(0,10,src 100) and COPY(10,5,src 110) become
            // COPY(0,15,src 100).
            if (n.type == DeltaInstruction::COPY && n.targetOffset == current.targetOffset + current.length &&
                n.sourceOffset == current.sourceOffset + current.length) {
                current.length += n.length;
                ++next;
                continue;
            }
            break;
        }
        out.push_back(current);
        i = next;
    }
    v.swap(out);
}

bool ApplyDelta(const DeltaInstructionList& list, const char* basePath, DeltaDataSource& source,
                const std::string& newPath, DeltaProgressUpdater* updater)
{
    // A null basePath means the file is built only from adds; any copy in the list then fails.
    FILE* base = nullptr;
    if (basePath) {
        base = OpenFileUtf8(basePath, "rb");
        if (!base) {
            std::fprintf(stderr, "\tCouldn't open base file '%s'\n", basePath);
            return false;
        }
    }
    FILE* out = OpenFileUtf8(newPath, "wb");
    if (!out) {
        std::fprintf(stderr, "\tCouldn't open output file '%s'\n", newPath.c_str());
        if (base)
            std::fclose(base);
        return false;
    }
    DeltaInstructionList::Statistics stats = list.GetStatistics();
    // Progress is measured against all the bytes the list writes.
    const uint64_t total = stats.addBytes + stats.copyBytes;
    uint64_t done = 0;
    bool result = true;
    // The loop stops at the first range that fails.
    for (size_t i = 0; i < list.Size() && result; ++i) {
        const DeltaInstruction& d = list[i];
        // A fresh progress object for each range starts from the bytes already done, so the
        // updater sees one rising count for the whole file.
        DeltaSliceProgress progress(updater, total, done);
        if (d.type == DeltaInstruction::ADD)
            result = source.CopyRange(d.targetOffset, d.length, out, &progress);
        else  // a copy needs a base file to copy from
            result = base != nullptr && CopyFileWithProgress(base, d.sourceOffset, d.length, out, &progress);
        done += d.length;
    }
    // fclose flushes buffered output, so a failure here counts as a failed write.
    if (std::fclose(out) != 0)
        result = false;
    if (base)
        std::fclose(base);
    return result;
}

}  // namespace ZEL
