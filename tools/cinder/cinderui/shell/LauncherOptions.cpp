/*
 * Turns the launcher's argument list into LauncherOptions and recognises the worker's command
 * line. Parsing walks the list once, taking an option's values from the words right after it;
 * anything unrecognised is skipped one word at a time.
 */
#include "cinder/cinderui/shell/LauncherOptions.h"

#include <cstdlib>
#include <cstring>

#include "cinder/cinderui/protocol/WorkerProtocol.h"

namespace ZEL {
namespace {

// Empty pieces are kept: "a,,b" gives "a", "" and "b", and an empty text gives one empty piece.
std::vector<std::string> SplitKeepingEmpty(const std::string& text, char separator)
{
    std::vector<std::string> parts;
    size_t start = 0;
    for (;;) {
        const size_t end = text.find(separator, start);
        parts.push_back(text.substr(start, end == std::string::npos ? std::string::npos : end - start));
        if (end == std::string::npos) {
            return parts;
        }
        start = end + 1;
    }
}

}  // namespace

// The text that main prints when usage is asked for.
const char kLauncherUsage[] =
    "usage: veskpatch [-depot NAME] [-simple] [-noupdate] [-autolaunch REALM CHARACTER]\n"
    "                 [-hosts HOST:PORT:ADDRESS,...]\n"
    "The launcher: signs the player in, patches the game and starts it.\n"
    "  -depot NAME                  start on the depot of that name or alias\n"
    "  -simple                      the simple interface (one button to patch and play)\n"
    "  -noupdate                    no check of the launcher's own version at start\n"
    "  -autolaunch REALM CHARACTER  start the game with that realm and character; when neither\n"
    "                               is 0 and a game or launcher runs, it is handed to that one\n"
    "  -hosts LIST                  address overrides for every request, separated by commas\n"
    "Options are case-sensitive. Other arguments are not the launcher's: they are left to the\n"
    "sign-in of a publisher's launcher or portal that started it, and otherwise ignored.\n"
    "veskpatch -patch -pid PID -channel HANDLE is the patch worker a running launcher starts.\n";

LauncherOptions ParseLauncherOptions(const std::vector<std::string>& arguments)
{
    LauncherOptions options;
    const size_t count = arguments.size();
    for (size_t i = 0; i < count;) {
        const std::string& argument = arguments[i];
        // remaining counts the words after this one; an option without enough of them is passed
        // over like an unknown word, so a "-depot" in last place is ignored.
        const size_t remaining = count - i - 1;
        size_t consumed = 0;
        if (argument == "-depot" && remaining >= 1) {
            options.depot = arguments[i + 1];
            consumed = 1;
        } else if (argument == "-simple") {
            options.simple = true;
        } else if (argument == "-noupdate") {
            options.noUpdate = true;
        } else if (argument == "-autolaunch") {
            // The flag is set even without two values; realm and character then keep their
            // defaults, and the following words are parsed as options.
            options.autoLaunch = true;
            if (remaining >= 2) {
                // atoi and strtoull give 0 for a non-number, so "-autolaunch x 7" means realm 0
                // and character 7.
                options.realmId = std::atoi(arguments[i + 1].c_str());
                options.characterId = std::strtoull(arguments[i + 2].c_str(), nullptr, 10);
                consumed = 2;
            }
        } else if (argument == "-hosts" && remaining >= 1) {
            options.hosts = SplitKeepingEmpty(arguments[i + 1], ',');
            consumed = 1;
        }
        // "-autolaunch 5 123 -simple" moves i from 0 to 3, then to 4 with simple set.
        i += consumed + 1;
    }
    return options;
}

bool IsWorkerCommandLine(int argc, const char* const* argv)
{
    // Only argv[1] is compared; argc of at least 3 ensures that argv[1] exists.
    return argc >= 3 && std::strcmp(argv[1], kWorkerSwitch) == 0;
}

}  // namespace ZEL
