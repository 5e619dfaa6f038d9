/*
 * Filters form a per-thread chain: each constructor links itself in front of the thread's current
 * filter and its destructor restores that outer one, so filters must end in reverse order.
 */
#include "VeskErrorHandler/core/InternalErrorFilter.h"

#include <utility>

namespace ZEL {
namespace {

thread_local InternalErrorFilter* t_filter = nullptr;

}  // namespace

InternalErrorFilter::InternalErrorFilter(std::function<bool()> counts) : m_counts(std::move(counts)), m_outer(t_filter)
{
    t_filter = this;
}

InternalErrorFilter::~InternalErrorFilter()
{
    t_filter = m_outer;
}

bool InternalErrorFilter::Counts()
{
    for (const InternalErrorFilter* filter = t_filter; filter != nullptr; filter = filter->m_outer) {
        // An empty function holds nothing back; any one filter answering false stops the count.
        if (filter->m_counts && !filter->m_counts()) {
            return false;
        }
    }
    return true;
}

}  // namespace ZEL
