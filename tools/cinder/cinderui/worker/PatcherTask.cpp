#include "cinder/cinderui/worker/PatcherTask.h"

#include <atomic>

namespace ZEL {
namespace {

// Tasks may be made on more than one thread; each still gets its own number.
std::atomic<uint32_t> g_taskCounter{0};

}  // namespace

PatcherTask::PatcherTask() : QThread(nullptr), m_sequenceNumber(++g_taskCounter)
{
}

PatcherTask::~PatcherTask() = default;

}  // namespace ZEL
