/*
 * Turns an opened manifest into per-asset download state and decides which PAKs to fetch.
 * InitializeManifest marks expansion PAKs past a size budget as not downloaded, then gathers each
 * asset id's records into one AssetState that this map owns. PrepareDownloads runs store recovery
 * and invalidation before SelectPaks, which assigns each needed asset to one PAK, queues the core
 * PAKs at once and holds the rest. QueueNonCorePaks must be called later to queue that rest. The
 * core and non-core lists hold pointers into m_paks, so that vector must not grow while they are
 * in use.
 */
#include "cinder/cinderui/streaming/AssetMap.h"

#include <algorithm>

#include "cinder/cinderui/streaming/AssetStore.h"
#include "cinder/cinderui/streaming/StreamingHex.h"
#include "cinder/cinderui/streaming/StreamingStatistics.h"
#include "log/Logger.h"

namespace ZEL {

namespace {

bool IsDiffPak(const PakState& pak)
{
    // Any name containing "patch_" counts, wherever it appears.
    return pak.name.find("patch_") != std::string::npos;
}

}  // namespace

AssetMap::~AssetMap()
{
    ReleaseManifest();
}

void AssetMap::ReleaseManifest()
{
    // m_assets owns the AssetState objects, so they are deleted here. The PAK lists are cleared
    // together with m_paks because they point into it, and the manifest is reset last.
    for (auto& item : m_assets)
        delete item.second;
    m_assets.clear();
    m_corePaks.clear();
    m_nonCorePaks.clear();
    m_paks.clear();
    m_manifest.reset();
}

bool AssetMap::InitializeManifest(const std::string& path)
{
    ReleaseManifest();
    auto manifest = std::make_unique<AssetManifest>();
    // On failure the map stays empty and m_manifest stays null.
    if (!manifest->Open(path))
        return false;
    m_manifest = std::move(manifest);
    Logger* log = GetLogger();

    uint64_t total = 0;
    uint64_t limit = 0;
    std::string prefix;
    const bool limited = m_limitExpansion >= 0;
    if (limited) {
        total = m_manifest->GetExpansionAssetSize(m_limitExpansion);
        // The budget is a fraction of the expansion's total: 1000 MB at 0.5 gives a limit of 500
        // MB.
        limit = total == 0 ? 0 : static_cast<uint64_t>(static_cast<double>(total) * m_expansionPercent);
        prefix = AssetManifest::GetExpansionPrefix(m_limitExpansion);
    }

    const AssetManifest::PakList& entries = m_manifest->GetPakEntries();
    // The list never grows after this: the states keep their addresses.
    m_paks.reserve(entries.size());
    uint64_t allocated = 0;
    for (uint32_t index = 0; index < entries.size(); ++index) {
        PakState pak;
        pak.entry = entries[index];
        // The index is truncated to 16 bits, the width of a record's PAK index.
        pak.index = static_cast<uint16_t>(index);
        pak.name = m_manifest->GetPakName(*pak.entry);
        if (limited && pak.name.find(prefix) != std::string::npos) {
            // The PAK that crosses the limit is still kept. With a limit of 500, allocated 400 and
            // a 300 MB PAK, allocated becomes 700, and every later matching PAK is skipped.
            if (allocated < limit) {
                allocated += pak.entry->GetSize();
            } else {
                log->Log(LogLevelInfo, 0, 0,
                         "[Skipping] Setting should download to False for Pak Name {0} because we've already allocated "
                         "{1}/{2} of the total {3} assets",
                         pak.name, allocated, limit, total);
                pak.shouldDownload = 0;
            }
        }
        m_paks.push_back(pak);
    }

    for (const Record* record : m_manifest->GetAssets()) {
        // The manifest refuses rows whose PAK index is outside its PAK table.
        if (!m_paks[record->GetPakIndex()].shouldDownload)
            continue;
        // operator[] inserts a null slot for a new id, so records from any PAK that share an asset
        // id end up in one state.
        AssetState*& state = m_assets[record->GetAssetId()];
        if (state == nullptr)
            state = new AssetState;
        // The first record with a nonzero offset becomes the primary; records with offset 0, and
        // any later record, go to otherRecords.
        if (state->primaryRecord == nullptr && record->GetOffset() != 0)
            state->primaryRecord = record;
        else
            state->otherRecords.push_back(record);
    }
    log->Log(LogLevelInfo, 0, 0, "Initialized manifest {0} with {1} assets.", path, m_manifest->GetAssets().size());
    return true;
}

AssetState* AssetMap::Find(uint64_t assetId) const
{
    auto it = m_assets.find(assetId);
    return it == m_assets.end() ? nullptr : it->second;
}

bool AssetMap::PassesLanguage(const Record& record) const
{
    const uint8_t language = record.GetLanguage();
    // A language of 0 on either side matches anything, and a record also passes when it matches
    // the audio language.
    return m_language == 0 || language == 0 || language == m_language || language == m_audioLanguage;
}

bool AssetMap::NeedsDownload(const AssetState& asset) const
{
    // An asset is considered only when it has a primary record, is not already stored and has a
    // nonzero priority. Any of its records can then satisfy the language test.
    if (asset.primaryRecord == nullptr || asset.IsStored() || asset.primaryRecord->GetPriority() == 0)
        return false;
    if (PassesLanguage(*asset.primaryRecord))
        return true;
    for (const Record* record : asset.otherRecords)
        if (PassesLanguage(*record))
            return true;
    return false;
}

const AssetMap::Record* AssetMap::FindUsableRecord(const AssetState& asset)
{
    if (asset.primaryRecord != nullptr)
        return asset.primaryRecord;
    for (const Record* record : asset.otherRecords)
        if (record->GetOffset() != 0)
            return record;
    return nullptr;
}

bool AssetMap::AnyNeedsDownload() const
{
    // An asset of no bytes never gets a store place, and has nothing to fetch either.
    for (const auto& item : m_assets)
        if (NeedsDownload(*item.second) && item.second->primaryRecord->GetStoredSize() != 0)
            return true;
    return false;
}

uint64_t AssetMap::TargetBytes(const Record& record)
{
    // The PAK form is the low nibble of the compression byte and the store form is the high
    // nibble.
    const uint8_t store = record.GetStoreCompression();
    const uint8_t pak = record.GetPakCompression();
    if (store == 0)
        return record.GetFullSize();
    // For example, a stored size of 1000 with PAK form 2 and store form 1 estimates 1350 bytes.
    if (pak == 2 && store == 1)
        return static_cast<uint64_t>(record.GetStoredSize() * 1.35);
    return record.GetStoredSize();
}

bool AssetMap::PrepareDownloads(AssetStore& store, bool recovery)
{
    store.SetRecovery(recovery);
    if (recovery)
        store.PrepareAssetRecovery();
    // This returns true without selecting when the host is cancelled or the store is not
    // validated; only a failed disk check in SelectPaks returns false.
    if (m_host.IsCancelled())
        return true;
    const bool validated = store.InvalidateStore(false);
    m_host.GetStatistics().assetRecoverySpeed = static_cast<float>(store.GetRecoveryMeter().GetAverageRate());
    if (!validated || m_host.IsCancelled())
        return true;
    return SelectPaks();
}

bool AssetMap::SelectPaks()
{
    Logger* log = GetLogger();
    StreamingStatistics& statistics = m_host.GetStatistics();
    m_corePaks.clear();
    m_nonCorePaks.clear();

    zel::vector<PakSelection> selections;
    // Until the first sort, each selection sits at its PAK's index, and addCandidate relies on
    // that.
    selections.resize(m_paks.size());
    for (uint32_t i = 0; i < m_paks.size(); ++i) {
        selections[i].pak = &m_paks[i];
        selections[i].candidates.reserve(128);
    }

    uint32_t needed = 0;
    uint64_t estimate = 0;
    auto addCandidate = [&](AssetState* state, const Record* record) {
        PakSelection& selection = selections[record->GetPakIndex()];
        // Records in PAKs that InitializeManifest marked as not downloaded never become
        // candidates.
        if (!selection.pak->shouldDownload)
            return;
        selection.candidates.push_back(zel::pair<AssetState*, const Record*>(state, record));
        selection.candidateBytes += record->GetStoredSize();
    };
    for (const auto& item : m_assets) {
        AssetState* state = item.second;
        if (!NeedsDownload(*state))
            continue;
        ++needed;
        // The disk estimate uses only the primary record, whichever PAK the asset ends up coming
        // from.
        estimate += TargetBytes(*state->primaryRecord);
        addCandidate(state, state->primaryRecord);
        for (const Record* record : state->otherRecords)
            if (record->GetOffset() != 0)
                addCandidate(state, record);
    }

    if (!m_host.CheckDiskSpace(estimate))
        return false;

    // This order drives the greedy assignment below: diff PAKs with candidates come first, then
    // PAKs with more candidate bytes. The sort is stable, so ties keep PAK order.
    std::stable_sort(selections.begin(), selections.end(), [](const PakSelection& a, const PakSelection& b) {
        const bool aFirst = IsDiffPak(*a.pak) && a.candidateBytes > 0;
        const bool bFirst = IsDiffPak(*b.pak) && b.candidateBytes > 0;
        if (aFirst != bFirst)
            return aFirst;
        return a.candidateBytes > b.candidateBytes;
    });

    uint32_t assigned = 0;
    for (PakSelection& selection : selections) {
        // The loop stops once every needed asset has a PAK, and later PAKs add nothing to
        // selectedPakSize.
        if (assigned >= needed)
            break;
        for (const auto& candidate : selection.candidates) {
            AssetState* state = candidate.first;
            // An asset already taken by an earlier PAK is skipped, so each asset is selected from
            // only one PAK.
            if (state->assigned)
                continue;
            const Record* record = candidate.second;
            selection.selected.push_back(candidate);
            selection.selectedBytes += record->GetStoredSize();
            const float n = static_cast<float>(selection.selected.size());
            // This is a running mean: a mean of 4 over one record, plus a record of priority 7,
            // gives (1*4+7)/2 = 5.5.
            selection.meanPriority = ((n - 1) * selection.meanPriority + record->GetPriority()) / n;
            if (record->IsCore())
                selection.coreBytes += record->GetStoredSize();
            state->assigned = 1;
            ++assigned;
        }
        if (!selection.candidates.empty())
            statistics.selectedPakSize += selection.pak->entry->GetSize();
    }

    // The second order only sets queue and log order: higher mean priority first, then more
    // selected bytes.
    std::stable_sort(selections.begin(), selections.end(), [](const PakSelection& a, const PakSelection& b) {
        if (a.meanPriority != b.meanPriority)
            return a.meanPriority > b.meanPriority;
        return a.selectedBytes > b.selectedBytes;
    });

    const int32_t analyze = m_host.GetAnalyzePatch();
    for (const PakSelection& selection : selections) {
        // A PAK that got no selected asset is neither queued nor counted.
        if (selection.selectedBytes == 0)
            continue;
        PakState* pak = selection.pak;
        (selection.coreBytes != 0 ? m_corePaks : m_nonCorePaks).push_back(pak);
        log->Log(LogLevelInfo, 0, 0,
                 "Selected {0} to download because it contains {1}/{2} ({3:F2}MB/{4:F2}MB) assets that we need.",
                 pak->name, selection.selected.size(), selection.candidates.size(), selection.selectedBytes / 1000000.0,
                 pak->entry->GetSize() / 1000000.0);
        if (analyze != 0)
            for (const auto& item : selection.selected)
                log->Log(LogLevelDebug, 0, 0, "  Selected asset {0} ({1:F2}KB).",
                         AssetIdToHex(item.second->GetAssetId()), item.second->GetStoredSize() / 1000.0);
    }
    log->Log(LogLevelInfo, 0, 0, "Selected {0} core PAKs and {1} non-core PAKs to download.", m_corePaks.size(),
             m_nonCorePaks.size());

    // Core PAKs are issued between PauseDownloads and ResumeDownloads, in the order of the second
    // sort.
    m_host.PauseDownloads();
    for (PakState* pak : m_corePaks) {
        log->Log(LogLevelInfo, 0, 0, "Queueing {0} for download.", pak->name);
        m_host.IssuePakDownload(*pak, kCorePriority);
    }
    m_host.ResumeDownloads();

    statistics.totalCoreSize = 0;
    for (const PakState* pak : m_corePaks)
        statistics.totalCoreSize += pak->GetFileSize();
    statistics.totalNonCoreSize = 0;
    for (const PakState* pak : m_nonCorePaks)
        statistics.totalNonCoreSize += pak->GetFileSize();

    // Progress is reset to the core total here; QueueNonCorePaks later resets it to the non-core
    // total.
    m_host.ResetPakProgress(statistics.totalCoreSize);
    m_host.SendProgressAndStatus(false);
    return true;
}

void AssetMap::QueueNonCorePaks()
{
    Logger* log = GetLogger();
    log->Log(LogLevelInfo, 0, 0, "{0} core PAKs have been downloaded. Queueing non-core assets for download.",
             m_host.GetCorePaksDone());
    // The non-core phase is announced even when there is no non-core PAK to queue.
    m_host.SendNonCorePhase();
    if (m_nonCorePaks.empty())
        return;
    m_host.PauseDownloads();
    for (PakState* pak : m_nonCorePaks) {
        log->Log(LogLevelInfo, 0, 0, "Queueing {0} for download.", pak->name);
        m_host.IssuePakDownload(*pak, kNonCorePriority);
    }
    m_host.ResumeDownloads();
    m_host.ResetPakProgress(m_host.GetStatistics().totalNonCoreSize);
    m_host.SendProgressAndStatus(false);
}

}  // namespace ZEL
