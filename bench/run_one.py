#!/usr/bin/env python3
"""Runs one command and prints what it cost, for lib.sh's measure:

    run_one.py ERRFILE COMMAND...

prints "WALL USER SYSTEM PEAK": wall seconds from its start to its end, user and system seconds
of the command and of every process it waited for, and the largest resident set in KiB that one
of those processes reached (the kernel's max RSS of the waited-for tree). Standard input is
/dev/null, standard output is dropped, standard error goes to ERRFILE. The exit status is the
command's (127 when it cannot be started, 128 + the signal when a signal ended it).
The clock starts just before the command is spawned: the interpreter's own start is not timed.
"""
import os
import sys
import time


def main():
    if len(sys.argv) < 3:
        sys.exit(__doc__)
    command = sys.argv[2:]
    with open(sys.argv[1], "wb") as err, open(os.devnull, "rb") as nothing_in, \
            open(os.devnull, "wb") as nothing_out:
        actions = [(os.POSIX_SPAWN_DUP2, nothing_in.fileno(), 0),
                   (os.POSIX_SPAWN_DUP2, nothing_out.fileno(), 1),
                   (os.POSIX_SPAWN_DUP2, err.fileno(), 2)]
        start = time.perf_counter()
        try:
            pid = os.posix_spawnp(command[0], command, os.environ, file_actions=actions)
        except OSError as e:
            err.write(("%s: %s\n" % (command[0], e.strerror)).encode())
            sys.exit(127)
        _, status, usage = os.wait4(pid, 0)
        wall = time.perf_counter() - start
    print("%.3f %.3f %.3f %d" % (wall, usage.ru_utime, usage.ru_stime, usage.ru_maxrss))
    if os.WIFSIGNALED(status):
        sys.exit(128 + os.WTERMSIG(status))
    sys.exit(os.WEXITSTATUS(status))


if __name__ == "__main__":
    main()
