#pragma once
// The asset map of a streaming run and its PAK selection. The asset manifest becomes one
// PakState per PAK file (the expansion budget may leave some out) and one AssetState per asset
// id that a PAK to be downloaded holds; NeedsDownload tells which assets are wanted now; and
// SelectPaks gives each needed asset to exactly one PAK ("patch_" PAKs first, then the PAKs with
// the most candidate bytes), sorts the chosen PAKs by mean priority and queues the core PAKs
// (priority 250); QueueNonCorePaks queues the rest (priority 200) once the core PAKs are done.
//
// Everything runs on the run's thread; the states live until ReleaseManifest and their
// addresses do not change, so the store and the pipeline may keep pointers to them.
#include <cstdint>
#include <memory>
#include <string>

#include "cinder/cinderui/streaming/AssetManifest.h"
#include "cinder/cinderui/streaming/AssetState.h"
#include "cinder/cinderui/streaming/PakSelectionHost.h"
#include "cinder/cinderui/streaming/PakState.h"
#include "zelstl/unordered_container.h"
#include "zelstl/vector.h"

namespace ZEL {

class AssetStore;

class AssetMap {
public:
    using Record = AssetManifest::AssetEntry;
    using StateMap = zel::unordered_map<uint64_t, AssetState*>;
    using PakList = zel::vector<PakState*>;

    static constexpr uint8_t kCorePriority = 250;
    static constexpr uint8_t kNonCorePriority = 200;

    // What SelectPaks builds per PAK and drops afterwards.
    struct PakSelection {
        PakState* pak = nullptr;
        zel::vector<zel::pair<AssetState*, const Record*>> candidates;
        zel::vector<zel::pair<AssetState*, const Record*>> selected;
        uint32_t candidateBytes = 0;
        uint32_t selectedBytes = 0;
        uint32_t coreBytes = 0;
        float meanPriority = 0;
    };

    explicit AssetMap(PakSelectionHost& host) : m_host(host) {}
    ~AssetMap();
    AssetMap(const AssetMap&) = delete;
    AssetMap& operator=(const AssetMap&) = delete;

    // The depot's expansion budget: LimitExpansion (-1 = none) and ExpansionPercent as a
    // fraction (1 = all).
    void SetExpansionLimit(int32_t limitExpansion, float expansionPercent)
    {
        m_limitExpansion = limitExpansion;
        m_expansionPercent = expansionPercent;
    }
    // The run's language and audio language codes (0 = every language).
    void SetLanguages(uint8_t language, uint8_t audioLanguage)
    {
        m_language = language;
        m_audioLanguage = audioLanguage;
    }

    // Opens the manifest and builds the PAK list and the asset map. False when the manifest
    // does not open (its own messages say why).
    [[nodiscard]] bool InitializeManifest(const std::string& path);
    // Drops the asset states, the PAK states and the manifest.
    void ReleaseManifest();

    AssetState* Find(uint64_t assetId) const;
    // Wanted now: fetchable, not in the store, fetched ahead of time (priority not 0) and in
    // one of the run's languages.
    bool NeedsDownload(const AssetState& asset) const;
    // The primary record, else the first other record with a PAK offset, else null.
    static const Record* FindUsableRecord(const AssetState& asset);
    // True when NeedsDownload holds for any asset that has bytes (an empty one has nothing to fetch).
    bool AnyNeedsDownload() const;
    // The bytes a record occupies once in the store: its full size when stored plain, 1.35 x
    // the stored size for an LZMA2 asset kept as zlib, else the stored size.
    static uint64_t TargetBytes(const Record& record);

    // The last step of the run's start: recovery (when asked), binding and invalidation of the
    // store's entries, then the selection. A cancelled run returns true without selecting.
    [[nodiscard]] bool PrepareDownloads(AssetStore& store, bool recovery);
    // Chooses and orders the PAKs to fetch and queues the core ones. False when the disk check
    // fails.
    [[nodiscard]] bool SelectPaks();
    // Queues the non-core PAKs (after the core ones are done, or at once when there are none).
    void QueueNonCorePaks();

    const AssetManifest* GetManifest() const { return m_manifest.get(); }
    const StateMap& GetAssets() const { return m_assets; }
    const zel::vector<PakState>& GetPaks() const { return m_paks; }
    const PakList& GetCorePaks() const { return m_corePaks; }
    const PakList& GetNonCorePaks() const { return m_nonCorePaks; }

private:
    bool PassesLanguage(const Record& record) const;

    PakSelectionHost& m_host;
    int32_t m_limitExpansion = -1;
    float m_expansionPercent = 1.0f;
    uint8_t m_language = 0;
    uint8_t m_audioLanguage = 0;
    std::unique_ptr<AssetManifest> m_manifest;
    StateMap m_assets;
    zel::vector<PakState> m_paks;
    PakList m_corePaks;
    PakList m_nonCorePaks;
};

}  // namespace ZEL
