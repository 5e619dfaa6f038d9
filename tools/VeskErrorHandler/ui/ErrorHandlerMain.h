#pragma once
// The reporter's run: read the command line, then attach to the target again and again while
// its reports are forced ones, until a pass ends without a report, with a crash or with a hang.
#include <string>
#include <vector>

namespace ZEL {

// `arguments` without the program's own name. Returns the program's exit code, 0.
int ErrorHandlerMain(const std::vector<std::u16string>& arguments);

}  // namespace ZEL
