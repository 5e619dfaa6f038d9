#pragma once
// A process's exit code is its last error location (5000-5999, 0 = success). Exit codes here
// carry only 8 bits, so a location travels as its distance from 5000: locations 5100 to 5199,
// every one the installer raises, become exit codes 100 to 199 and come back whole.
#include <cstdint>

namespace ZEL {

// 0 for 0, location - 5000 for 5100-5199, 255 for any other non-zero location.
int ExitCodeFromLocation(int32_t location);

// The window's reading of its copy's exit code: 0 is success (location 0); 100-199 is the
// location 5000 + code with code 0; anything else, a crash included, is location 5105 with the
// exit code as code.
void LocationFromExitCode(int exitCode, int32_t& location, int32_t& code);

}  // namespace ZEL
