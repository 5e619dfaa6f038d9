// The import of older game data (OlderDataImport), with the manager as its host: the installed
// PAKs go through the manager's asset map and PAK pipeline as PAKs that need no download.
#include "cinder/cinderui/streaming/manager/StreamingManager.h"

#include "cinder/cinderui/streaming/manager/OlderDataImport.h"
#include "cinder/cinderui/streaming/manager/RemoteLogger.h"

namespace ZEL {

bool StreamingManager::ImportOlderData()
{
    OlderDataImport import(*this, m_assetFolder, m_localFolder);
    const bool imported = import.Import();
    // The worker's classic step sends its own lines next: these go before them.
    m_uiLink->SendWaiting();
    return imported;
}

bool StreamingManager::InitializeManifest(const std::string& path)
{
    return m_assetMap.InitializeManifest(path);
}

void StreamingManager::ReleaseManifest()
{
    m_assetMap.ReleaseManifest();
}

bool StreamingManager::CheckStore()
{
    // Complete entries are bound to the installed manifest's assets; nothing is released, since
    // the run's own manifest decides later what is outdated.
    m_store.SetInvalidation(false);
    const bool ok = m_store.InvalidateStore(false);
    m_store.SetInvalidation(m_depot.AssetInvalidation);
    return ok;
}

std::vector<PakState*> StreamingManager::GetPaks()
{
    std::vector<PakState*> paks;
    for (const PakState& pak : m_assetMap.GetPaks())
        paks.push_back(const_cast<PakState*>(&pak));
    return paks;
}

void StreamingManager::PrepareImportPak(PakState& pak, const std::string& localPath)
{
    pak.localPath = localPath;
    pak.priority = 0;
    pak.retryCount = 0;
    pak.requestId = 0;
    pak.SetJobState(kPakDownloaded);
}

uint32_t StreamingManager::GetPakStage(const PakState& pak)
{
    return static_cast<uint32_t>(pak.GetJobState());
}

void StreamingManager::GetPakWork(const PakState& pak, uint64_t& done, uint64_t& total)
{
    done = pak.GetWorkDone();
    total = pak.workTotal;
}

}  // namespace ZEL
