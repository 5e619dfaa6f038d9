#pragma once
// The delta between two files as the xdelta3 program computes it, turned into a delta list.
// Only the preparation of a patch server runs it.
#include <cstdio>
#include <string>

namespace ZEL {

class DeltaInstructionList;

// Fills list with the difference between two files (xdelta3's encoder piped into its printdelta
// listing; argument vectors, no shell).
bool RunXdelta(DeltaInstructionList& list, const std::string& oldPath, const std::string& newPath);
// Reads the instruction listing printed by xdelta3's printdelta.
bool ParseXdeltaDump(DeltaInstructionList& list, FILE* file);

}  // namespace ZEL
