#pragma once
// Holds back the counting of internal errors on one thread while it lives: a failure that thread
// reports (ReportInternalError) is counted only when the filter's question says it is one. The
// monitor looks the hang time up while the target runs on; what fails there because the target
// ended meanwhile (its section, its executable gone) is no failure of the reporter's.
#include <functional>

namespace ZEL {

class InternalErrorFilter {
public:
    // `counts` answers, when a failure is reported, whether it is counted.
    explicit InternalErrorFilter(std::function<bool()> counts);
    ~InternalErrorFilter();
    InternalErrorFilter(const InternalErrorFilter&) = delete;
    InternalErrorFilter& operator=(const InternalErrorFilter&) = delete;

    // True when no filter of this thread holds the failure back.
    static bool Counts();

private:
    std::function<bool()> m_counts;
    InternalErrorFilter* m_outer;
};

}  // namespace ZEL
