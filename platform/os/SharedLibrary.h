#pragma once
// Loading shared libraries (LoadLibrary, GetModuleHandle, GetModuleFileName of a module): whether
// a library can be loaded, and where a library loaded into this process comes from.
#include <string>

namespace ZEL::os {

// True when the dynamic loader can load the library `name` (a file name found the loader's way,
// or a path) with everything it needs; it is unloaded again at once.
bool CanLoadLibrary(const std::string& name);

// The full path of the library `name` when it is already loaded into this process (the
// loader's name for it, e.g. "libstdc++.so.6"); false when it is not loaded.
bool GetLoadedLibraryPath(const std::string& name, std::string& path);

}  // namespace ZEL::os
