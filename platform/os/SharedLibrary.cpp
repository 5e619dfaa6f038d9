#include "os/SharedLibrary.h"

#include <dlfcn.h>
#include <link.h>

namespace ZEL::os {

bool CanLoadLibrary(const std::string& name)
{
    void* library = ::dlopen(name.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (library == nullptr) {
        return false;
    }
    ::dlclose(library);
    return true;
}

bool GetLoadedLibraryPath(const std::string& name, std::string& path)
{
    path.clear();
    // RTLD_NOLOAD: only a library that is already there; it keeps one more reference until
    // dlclose.
    void* library = ::dlopen(name.c_str(), RTLD_LAZY | RTLD_NOLOAD);
    if (library == nullptr) {
        return false;
    }
    struct link_map* map = nullptr;
    bool found = ::dlinfo(library, RTLD_DI_LINKMAP, &map) == 0 && map != nullptr && map->l_name != nullptr &&
                 map->l_name[0] == '/';
    if (found) {
        path = map->l_name;
    }
    ::dlclose(library);
    return found;
}

}  // namespace ZEL::os
