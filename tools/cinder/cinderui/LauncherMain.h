#pragma once
// The launcher branch of veskpatch's entry: options, application, single instance, registry,
// window, event loop.
namespace ZEL {

// Returns the event loop's result, or 0 when the launcher ends before it (another launcher of
// this installation runs, the window could not start).
int RunLauncher(int argc, char** argv);

}  // namespace ZEL
