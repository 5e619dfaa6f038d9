/*
 * Stores the last error location and code, and finds the global logger as an installer logger by
 * dynamic cast.
 */
#include "VeskInstaller/engine/VeskInstallErrorLogger.h"

namespace ZEL {

void VeskInstallErrorLogger::SetError(int32_t location, int32_t code)
{
    m_errorLocation.store(location, std::memory_order_relaxed);
    m_errorCode.store(code, std::memory_order_relaxed);
}

VeskInstallErrorLogger* VeskInstallErrorLogger::Instance()
{
    return dynamic_cast<VeskInstallErrorLogger*>(GetLogger());
}

}  // namespace ZEL
