#pragma once
// The stand-in game client as the launcher starts it (mode "launched"): what the launch hands
// over, recorded for the launcher's tests and the demo.
#include <string>
#include <vector>

namespace ZEL::test {

// Runs the launched client and returns its exit code. See StandInGameClient.cpp for the options.
int RunLaunchedClient(const std::vector<std::string>& arguments);

}  // namespace ZEL::test
