/*
 * Keeps this process dumpable, so same-user peers can open its /proc descriptors.
 */
#include "os/ProcessAccess.h"

#include <sys/prctl.h>

#include <cerrno>

namespace ZEL::os {

int AllowSameUserHandleAccess()
{
    if (prctl(PR_SET_DUMPABLE, 1, 0, 0, 0) != 0)
        return errno;
    return 0;
}

}  // namespace ZEL::os
