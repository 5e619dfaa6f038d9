#pragma once
// The reporter's log: one line per message on standard error (the system's debug output),
// "veskerrorhandler <pid> <level> <text>", so that a host that keeps its standard error keeps
// the reporter's decisions with its own output.
#include <cstdint>

#include "config/log/LoggerNames.h"

namespace ZEL {

class ReporterLogger : public Logger {
public:
    void Write(int32_t level, const char* text) override;
};

}  // namespace ZEL
