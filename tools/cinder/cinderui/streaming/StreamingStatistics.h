#pragma once
// The counters of one streaming run, reported as the result's key/value map (counts u32, sizes
// u64 in bytes, speeds float in bytes per second). Each part of the run writes its own fields;
// the manager derives the store totals, the PAK count and the times when it reports them.
#include <cstdint>
#include <string>

namespace ZEL {

struct StreamingStatistics {
    uint32_t wadFileCount = 0;               // "wadfilecount"
    uint32_t wadFileGapCount = 0;            // "wadfilegapcount"
    uint64_t totalWadFileSize = 0;           // "totalwadfilesize"
    uint64_t usedWadFileSize = 0;            // "usedwadfilesize"
    uint32_t invalidWadFileCount = 0;        // "invalidwadfilecount"
    uint32_t corruptWadFileCount = 0;        // "corruptwadfilecount"
    uint32_t partialAssetCount = 0;          // "partialassetcount"
    uint32_t outdatedAssetCount = 0;         // "outdatedassetcount"
    uint32_t corruptAssetCount = 0;          // "corruptassetcount"
    uint32_t invalidatedAssetCount = 0;      // "invalidatedassetcount"
    uint32_t importedAssetCount = 0;         // "importedassetcount"
    uint32_t importFailedAssetCount = 0;     // "importfailedassetcount"
    uint64_t totalImportSize = 0;            // "totalimportsize"
    float assetImportSpeed = 0;              // "assetimportspeed"
    uint32_t verifiedAssetCount = 0;         // "verifiedassetcount"
    uint64_t totalRecoverySize = 0;          // "totalrecoverysize"
    float assetRecoverySpeed = 0;            // "assetrecoveryspeed"
    uint32_t selectedPakCount = 0;           // "selectedpakcount"
    uint64_t selectedPakSize = 0;            // "selectedpaksize"
    uint64_t totalCoreSize = 0;              // "totalcoresize"
    uint64_t totalNonCoreSize = 0;           // "totalnoncoresize"
    uint32_t downloadedPakCount = 0;         // "downloadedpakcount"
    uint64_t downloadedPakSize = 0;          // "downloadedpaksize"
    uint32_t downloadedDiffPakCount = 0;     // "downloadeddiffpakcount"
    uint64_t downloadedDiffPakSize = 0;      // "downloadeddiffpaksize"
    uint32_t resumedPakDownloadCount = 0;    // "resumedpakdownloadcount"
    uint32_t corruptPakCount = 0;            // "corruptpakcount"
    uint32_t insertedPakAssetCount = 0;      // "insertedpakassetcount"
    uint64_t insertedPakAssetSize = 0;       // "insertedpakassetsize"
    uint32_t skippedPakAssetCount = 0;       // "skippedpakassetcount"
    uint64_t skippedPakAssetSize = 0;        // "skippedpakassetsize"
    float pakDownloadSpeed = 0;              // "pakdownloadspeed"
    uint32_t downloadedAssetCount = 0;       // "downloadedassetcount"
    uint64_t downloadedAssetSize = 0;        // "downloadedassetsize"
    uint32_t maxAssetDownloadCount = 0;      // "maxassetdownloadcount"
    uint32_t corruptAssetDownloadCount = 0;  // "corruptassetdownloadcount"
    uint32_t streamedAssetCount = 0;         // "streamedassetcount"
    uint64_t streamedAssetSize = 0;          // "streamedassetsize"
    uint32_t maxAssetStreamCount = 0;        // "maxassetstreamcount"
    float assetDownloadSpeed = 0;            // "assetdownloadspeed"
    uint32_t processorCount = 0;             // "processorcount"
    uint32_t language = 0;                   // "language"
    uint32_t audioLanguage = 0;              // "audiolanguage"
    uint32_t p2pDisabled = 0;                // "p2pdisabled"
    uint32_t downloader = 0;                 // "downloader": 1 "local", 2 "http", 3 "p2p"
    uint32_t clientConnectionCount = 0;      // "clientconnectioncount"
    uint32_t clientDisconnectionCount = 0;   // "clientdisconnectioncount"
    int64_t progressTime = 0;                // "progresstime", seconds since 1970
    int64_t startTime = 0;                   // seconds since 1970
    int64_t endTime = 0;                     // seconds since 1970
    int64_t totalTime = 0;                   // "totaltime", seconds
    std::string errorUrl;                    // "errorurl"
};

}  // namespace ZEL
