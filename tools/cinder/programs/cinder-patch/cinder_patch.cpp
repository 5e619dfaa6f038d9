// cinder-patch: brings the installation of one depot up to date from its patch server with
// the patching director, printing phases, progress and the result.
//
//   cinder-patch [--depot NAME] [--verbose] [--versions] [--worker PROGRAM]
//                [--game PROGRAM [--game-arg ARG]...] CONFIG.xml
//
// With --worker the run goes the way the launcher runs it: a patch runner starts PROGRAM (the
// launcher, veskpatch) as "-patch" worker process, hands it the run over the shared-memory
// channel and prints what the worker reports. For a streaming depot the version and its folder
// on the server come from the server's version list first, as the launcher reads it. With --game
// each game-client channel the streaming worker announces starts the game PROGRAM with the
// --game-arg arguments and "--channel PID:HANDLE" (the "{channel}" of the game's command line).
//
// Exit status: 0 when the installation was patched or already current (result 10 or 11),
// 1 for any other result, 2 for a usage or configuration error.
#include <cstdio>
#include <optional>
#include <string>
#include <vector>

#include "cinder/cinderui/worker/PatchRunner.h"
#include "cinder/depot/PatchDepotConfig.h"
#include "cinder/director/FirstVersionListener.h"
#include "cinder/director/PatchingDirector.h"
#include "cinder/manifest/Manifest.h"
#include "cinder/programs/cinder-patch/ConsoleDirectorCallbacks.h"
#include "cinder/programs/cinder-patch/ConsoleRunnerCallbacks.h"
#include "cinder/types/PatchResultInfo.h"
#include "cinder/util/FileOperations.h"
#include "text/ProgramOptions.h"

namespace {

const char kUsage[] =
    "usage: cinder-patch [--depot NAME] [--verbose] [--versions] [--worker PROGRAM]\n"
    "                    [--game PROGRAM [--game-arg ARG]...] CONFIG.xml\n"
    "Brings the installation of one depot of the depot configuration CONFIG.xml up to date from its\n"
    "patch server, printing phases, progress and the result.\n"
    "  --depot NAME      the depot of that name (default: the first)\n"
    "  --verbose         print the transfers' log lines too\n"
    "  --versions        only read the server's version list\n"
    "  --worker PROGRAM  run as the launcher does: a patch runner and a \"-patch\" worker process\n"
    "                    of PROGRAM (veskpatch)\n"
    "  --game PROGRAM    streaming through the worker: start PROGRAM on each game channel the\n"
    "                    worker announces, with \"--channel PID:HANDLE\"\n"
    "  --game-arg ARG    an argument for the game program, before \"--channel\" (repeatable)\n"
    "Exit status: 0 patched or already current, 1 any other result, 2 a usage or configuration\n"
    "error.\n";

}  // namespace

int main(int argc, char** argv)
{
    std::string depotName;
    std::string workerProgram;
    bool verbose = false;
    bool versionsOnly = false;
    std::vector<std::string> game;
    ZEL::ProgramOptions options("cinder-patch", kUsage);
    options.Text("--depot", depotName);
    options.Flag("--verbose", verbose);
    options.Flag("--versions", versionsOnly);
    options.Text("--worker", workerProgram);
    options.Text("--game", [&game](const std::string& program) { game.insert(game.begin(), program); });
    options.Text("--game-arg", [&game](const std::string& argument) { game.push_back(argument); });
    std::vector<std::string> operands;
    if (const std::optional<int> exit = options.Parse(argc, argv, operands))
        return *exit;
    if (operands.size() != 1)
        return options.Fail("takes one depot configuration, not " + std::to_string(operands.size()));
    const std::string& configPath = operands[0];

    ZEL::PatchDepotConfigs depots;
    if (!ZEL::LoadPatchConfigFile(depots, configPath.c_str())) {
        std::fprintf(stderr, "cinder-patch: cannot read the depot configuration '%s'\n", configPath.c_str());
        return 2;
    }
    if (depots.empty()) {
        std::fprintf(stderr, "cinder-patch: '%s' holds no depot\n", configPath.c_str());
        return 2;
    }
    int32_t index = 0;
    if (!depotName.empty()) {
        index = ZEL::FindPatchDepot(depots, depotName.c_str());
        if (index < 0) {
            std::fprintf(stderr, "cinder-patch: no depot named '%s'\n", depotName.c_str());
            return 2;
        }
    }
    const ZEL::PatchDepotConfig& depot = depots[static_cast<uint32_t>(index)];

    ZEL::ConsoleDirectorCallbacks console(stdout, stderr, verbose);
    ZEL::ConsoleRunnerCallbacks relay(console);
    relay.SetGame(game);
    ZEL::PatchingDirector director(workerProgram.empty() ? static_cast<ZEL::PatchingDirectorCallbacks*>(&console)
                                                         : &relay);
    ZEL::ConfigurePatchingDirector(depot, director);
    director.SetHostList(depot.Hosts);
    director.SetRecoveryMode(depot.RedownloadFromZero ? 2 : 1);
    director.SetRecoveryAllowed(true);

    if (versionsOnly)
        return director.DownloadRemoteVersions(nullptr) ? 0 : 1;

    std::printf("Depot '%s': %s -> %s\n", depot.Name.c_str(), depot.RemoteUrl.c_str(),
                ZEL::ToNativePath(depot.LocalDir.c_str()).c_str());
    int32_t code = 0;
    if (!workerProgram.empty()) {
        if (depot.PatchType != kPatchTypeClassic) {
            ZEL::FirstVersionListener latest;
            if (!director.DownloadRemoteVersions(&latest) || latest.IsEmpty()) {
                std::fprintf(stderr, "cinder-patch: the server's version list could not be read\n");
                return 1;
            }
            director.SetVersion(latest.GetFirst());
            director.SetRemoveVersionFolder(latest.GetSecond());
        }
        std::printf("Patching through the worker process %s\n", workerProgram.c_str());
        std::fflush(stdout);
        ZEL::PatchRunner runner(&director);
        runner.SetDepotConfig(depot);
        runner.SetUpdateNeeded(true);
        runner.SetWorkerProgram(workerProgram);
        runner.start();
        runner.wait();
        code = relay.GetResultCode();
    } else {
        std::fflush(stdout);
        director.Run();
        // The run's own answer is not enough: a stopped run can answer true with a failure code.
        code = director.GetResult().resultCode;
    }
    // The version the installation's manifest names now: after a failure that is not the target.
    ZEL::Manifest installed;
    const bool known = ZEL::LoadManifest(installed, director.GetLocalManifestPath()) && !installed.Version().empty();
    std::printf("Installation: %s (version %s)\n", ZEL::ToNativePath(depot.LocalDir.c_str()).c_str(),
                known ? installed.Version().c_str() : "unknown");
    return code == ZEL::PatchingDirector::kResultPatched || code == ZEL::PatchingDirector::kResultCurrent ? 0 : 1;
}
