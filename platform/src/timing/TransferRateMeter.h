#pragma once

#include <cstdint>
#include <functional>

#include "zelstl/list.h"
#include "zelstl/pair.h"

namespace ZEL {

// Turns a growing byte count into transfer rates and an estimate of the time left. The
// count of each wall-clock second is collected in a current sample; when a later second
// starts, that sample is stored. Rates use the stored samples of the last 30 to 31
// completed seconds only. Not thread-safe: one owner thread at a time.
class TransferRateMeter {
public:
    // Whole seconds; the default reads the wall clock (seconds since 1970). Tests inject
    // their own.
    using SecondsSource = std::function<int64_t()>;

    explicit TransferRateMeter(SecondsSource seconds = {});

    void Reset(uint64_t total);
    void AddToTotal(uint64_t delta);

    void Update(uint64_t bytesDone);
    void AddBytes(uint64_t delta);
    // Counts bytes that were already there (a resumed download): they raise the count
    // but not the rates.
    void CreditBytes(uint64_t delta);

    uint64_t GetBytesDone() const { return m_current.second; }
    uint64_t GetTotal() const { return m_total; }
    double GetCurrentRate() const;
    double GetAverageRate() const;
    // Seconds left at the average rate, -1 when there is no estimate; 0 once the count
    // has reached or passed the total.
    int GetSecondsRemaining() const;
    int64_t GetLastProgressTime() const { return m_lastProgressTime; }
    bool HasStalled(int64_t seconds) const;

    using Sample = zel::pair<int64_t, uint64_t>;  // (second, bytes done)
    const zel::list<Sample>& GetSamples() const { return m_samples; }

private:
    int64_t Now() const;

    SecondsSource m_seconds;
    Sample m_current;
    uint64_t m_total = 0;
    uint32_t m_window = 30;
    int64_t m_lastProgressTime = 0;
    zel::list<Sample> m_samples;
};

}  // namespace ZEL
