#pragma once
// The streaming depot the whole-run benchmarks point a manager at: HTTP streaming from `url`,
// the game's folder and its download folder under `folder`.
#include <string>

#include "cinder/cinderui/streaming/manager/StreamingManager.h"

inline ZEL::PatchDepotConfig BenchStreamingDepot(const std::string& folder, const std::string& url)
{
    ZEL::PatchDepotConfig depot;
    depot.Name = "Bench";
    depot.PatchType = kPatchTypeHttpStreaming;
    depot.LocalDir = (folder + "/game").c_str();
    depot.AssetDir = "assets";
    depot.DownloadDir = (folder + "/download").c_str();
    depot.RemoteUrl = url.c_str();
    depot.HttpsSupport = false;
    depot.AssetLanguage = "all";
    return depot;
}
