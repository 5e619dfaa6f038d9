#pragma once
// Letting other processes of the same user take handles out of this one. A process that opens
// a channel for a peer it did not start (the game client, started by the launcher) lets that
// peer open its descriptors through /proc/<pid>/fd, which the system allows to processes of
// the same user as long as this one is dumpable. Nothing is granted to other users.
namespace ZEL::os {

// Keeps the process dumpable (PR_SET_DUMPABLE = 1): 0, or the error number.
int AllowSameUserHandleAccess();

}  // namespace ZEL::os
