#pragma once
// The reporter's string table: the texts its message boxes and dialogs show, by number.
#include <string>

namespace ZEL {

enum ReporterStringId : int {
    kStringInternalErrorTitle = 301,  // "Error Handler"
    kStringInternalErrorText = 302,   // "... (error #{0}) ..."
};

// The text of a string id; empty for an unknown id.
std::u16string LoadReporterString(int id);

}  // namespace ZEL
