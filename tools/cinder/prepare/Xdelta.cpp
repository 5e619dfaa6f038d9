/*
 * Builds a delta between two files by piping xdelta3's encoder into its printdelta listing, then
 * turns that listing into a DeltaInstructionList. RunXdelta clears the list, starts the
 * two-process pipeline and hands its output stream to ParseXdeltaDump. Only then does it wait for
 * the processes; it succeeds only when both parsing and the pipeline's exit report success.
 * ParseXdeltaDump reads the listing line by line and appends COPY or ADD instructions, each with
 * its place in the new file.
 */
#include "cinder/prepare/Xdelta.h"

#include <cstdlib>
#include <vector>

#include "cinder/patch/DeltaInstructionList.h"
#include "cinder/util/FileOperations.h"
#include "cinder/util/TextLine.h"
#include "cinder/util/TokenReader.h"
#include "os/ProcessPipeline.h"

namespace ZEL {

namespace {

// rfind from position 0 can only match at the start, so it checks for a prefix without scanning
// the whole string; an empty prefix always matches.
bool StartsWith(const std::string& s, const char* prefix)
{
    return s.rfind(prefix, 0) == 0;
}

}  // namespace

bool RunXdelta(DeltaInstructionList& list, const std::string& oldPath, const std::string& newPath)
{
    // Cleared first, so a pipeline that cannot start leaves an empty list rather than the
    // instructions of an earlier call.
    list.Clear();
    std::printf("\txdelta %s %s\n", oldPath.c_str(), newPath.c_str());
    // A file name that starts with '-' must not read as an option.
    auto argument = [](const std::string& path) {
        std::string native = ToNativePath(path);
        // For example "-data.bin" becomes "./-data.bin", while "data.bin" passes unchanged.
        return native.rfind('-', 0) == 0 ? "./" + native : native;
    };
    os::ProcessPipeline pipeline;
    // The encoder writes the delta to standard output (-c) with the old file as its source (-s);
    // the second process reads that stream and prints it as text.
    std::vector<os::ProcessPipeline::Command> commands = {
        {"xdelta3", "-0", "-e", "-B", "500000000", "-c", "-s", argument(oldPath), argument(newPath)},
        {"xdelta3", "printdelta"},
    };
    if (!pipeline.Start(commands)) {
        std::fprintf(stderr, "\t\txdelta: unable to start xdelta: %s to %s\n", oldPath.c_str(), newPath.c_str());
        return false;
    }
    // The listing is read to its end before Wait is called, and both results are kept so that
    // either failure yields false.
    bool parsed = ParseXdeltaDump(list, pipeline.Output());
    bool exited = pipeline.Wait();
    if (parsed && exited)
        return true;
    std::fprintf(stderr, "\t\txdelta: xdelta returned an error creating a delta between %s and %s\n", oldPath.c_str(),
                 newPath.c_str());
    return false;
}

bool ParseXdeltaDump(DeltaInstructionList& list, FILE* file)
{
    std::string line;
    for (;;) {
        // Only complete lines are parsed; any result other than Line or End skips to the next
        // read.
        TextLineResult r = ReadTextLine(file, line, 65535);
        if (r == TextLineResult::End)
            break;
        if (r != TextLineResult::Line)
            continue;
        if (StartsWith(line, "VCDIFF") || StartsWith(line, "XDELTA") || StartsWith(line, "  Offset"))
            continue;
        TokenReader reader(line.c_str());
        reader.SetDelimiters(" \r\n");
        reader.Resplit();
        std::vector<std::string> tokens;
        while (const char* t = reader.NextToken())
            tokens.emplace_back(t);
        // A line of fewer than four tokens cannot hold a target offset plus one instruction.
        if (tokens.size() < 4)
            continue;
        // Token 0 is where the line's output begins; token 1 is skipped and instructions start at
        // token 2.
        uint64_t target = std::strtoull(tokens[0].c_str(), nullptr, 10);
        size_t k = 2;
        while (k < tokens.size()) {
            DeltaInstruction d;
            const std::string& t = tokens[k];
            if (StartsWith(t, "CPY") && k + 2 < tokens.size()) {
                d.length = std::strtoull(tokens[k + 1].c_str(), nullptr, 10);
                const std::string& address = tokens[k + 2];
                // Traced: tokens "1000 x CPY_0 64 S@512" give a COPY of 64 bytes from source
                // offset 512 (two characters skipped) at target 1000; the next instruction on that
                // line starts at 1064.
                if (!address.empty() && address[0] == 'T') {
                    d.type = DeltaInstruction::ADD;  // a copy from the new file itself: ship the bytes
                } else {
                    d.type = DeltaInstruction::COPY;
                    d.sourceOffset = address.size() > 2 ? std::strtoull(address.c_str() + 2, nullptr, 10) : 0;
                }
                k += 3;
            } else if ((t == "RUN" || t == "ADD") && k + 1 < tokens.size()) {
                d.type = DeltaInstruction::ADD;
                d.length = std::strtoull(tokens[k + 1].c_str(), nullptr, 10);
                k += 2;
            } else {
                // Any token that is not a recognised instruction, or lacks its operands, ends the
                // line.
                break;
            }
            d.targetOffset = target;
            // Offsets accumulate, so several instructions on one line land back to back in the new
            // file.
            target += d.length;
            if (d.type != DeltaInstruction::NONE)
                list.Append(d);
        }
    }
    return true;
}

}  // namespace ZEL
