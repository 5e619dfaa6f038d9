/*
 * Returns the fixed English text for each reporter string id; any id not in the switch yields an
 * empty string.
 */
#include "VeskErrorHandler/ReporterStrings.h"

namespace ZEL {

std::u16string LoadReporterString(int id)
{
    switch (id) {
    case kStringInternalErrorTitle: return u"Error Handler";
    case kStringInternalErrorText:
        return u"The error handler encountered an internal error and cannot continue (error #{0}). "
               u"Please contact customer service.";
    default: return std::u16string();
    }
}

}  // namespace ZEL
