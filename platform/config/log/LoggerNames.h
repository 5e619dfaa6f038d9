#pragma once
// Brings the configuration library's logging base into namespace ZEL under its usual names.
// Include it only in programs built on this library, never together with the patcher's
// "text/Logger.h": the two families share these names.
#include "config/log/Logger.h"

namespace ZEL {
using cfg::FormatLogTimestamp;
using cfg::GetLogger;
using cfg::GetLogLevelName;
using cfg::Log;
using cfg::LogFormat;
using cfg::Logger;
using cfg::LogLevel;
using cfg::LogLevelAssert;
using cfg::LogLevelCritical;
using cfg::LogLevelDebug;
using cfg::LogLevelError;
using cfg::LogLevelInfo;
using cfg::LogLevelNotice;
using cfg::LogLevelWarning;
using cfg::SetLogger;
}  // namespace ZEL
