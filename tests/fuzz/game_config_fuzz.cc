// Reads the game's settings text, writes it back and reads that again: the second writing must
// give the same bytes (nothing is lost or re-encoded on a second round), and a value set by the
// launcher must come back as it was set.
#include "cinder/cinderui/shell/gameconfig/GameConfigFile.h"

#include <cstdlib>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size > 1 << 16)
        return 0;
    ZEL::GameConfigFile config;
    config.Parse(std::string(reinterpret_cast<const char*>(data), size));
    config.SetValue("Video", "WindowMode", "1");
    const std::string once = config.Serialize();
    ZEL::GameConfigFile again;
    again.Parse(once);
    if (again.Serialize() != once || again.Value("Video", "WindowMode", "") != "1")
        std::abort();
    return 0;
}
