#!/usr/bin/env python3
"""Runs one command and prints what it cost, for lib.sh's measure:

    run_one.py ERRFILE COMMAND...

prints "WALL USER SYSTEM PEAK": wall seconds from its start to its end, user and system seconds
of the command and of every process it started, and the largest resident set in KiB that one of
those processes reached. A process the command started and did not wait for (a worker that
outlives its launcher by a moment) is waited for here, as this script is their subreaper, and
counts too; the wall time ends with the command. Standard input is
/dev/null, standard output is dropped, standard error goes to ERRFILE. The exit status is the
command's (127 when it cannot be started, 128 + the signal when a signal ended it).
The clock starts just before the command is spawned: the interpreter's own start is not timed.
"""
import ctypes
import errno
import os
import sys
import time

PR_SET_CHILD_SUBREAPER = 36
# How long processes the command left behind are waited for.
ORPHAN_SECONDS = 60


def become_subreaper():
    try:
        ctypes.CDLL(None, use_errno=True).prctl(PR_SET_CHILD_SUBREAPER, 1, 0, 0, 0)
    except (OSError, AttributeError):
        pass


def wait_for_orphans():
    """User and system seconds and the largest resident set of the processes left behind."""
    user = system = 0.0
    peak = 0
    deadline = time.monotonic() + ORPHAN_SECONDS
    while time.monotonic() < deadline:
        try:
            pid, _, usage = os.wait4(-1, os.WNOHANG)
        except ChildProcessError:
            break
        except OSError as e:
            if e.errno == errno.EINTR:
                continue
            break
        if pid == 0:
            time.sleep(0.01)
            continue
        user += usage.ru_utime
        system += usage.ru_stime
        peak = max(peak, usage.ru_maxrss)
    return user, system, peak


def main():
    if len(sys.argv) < 3:
        sys.exit(__doc__)
    command = sys.argv[2:]
    with open(sys.argv[1], "wb") as err, open(os.devnull, "rb") as nothing_in, \
            open(os.devnull, "wb") as nothing_out:
        actions = [(os.POSIX_SPAWN_DUP2, nothing_in.fileno(), 0),
                   (os.POSIX_SPAWN_DUP2, nothing_out.fileno(), 1),
                   (os.POSIX_SPAWN_DUP2, err.fileno(), 2)]
        become_subreaper()
        start = time.perf_counter()
        try:
            pid = os.posix_spawnp(command[0], command, os.environ, file_actions=actions)
        except OSError as e:
            err.write(("%s: %s\n" % (command[0], e.strerror)).encode())
            sys.exit(127)
        _, status, usage = os.wait4(pid, 0)
        wall = time.perf_counter() - start
        user, system, peak = wait_for_orphans()
    print("%.3f %.3f %.3f %d" % (wall, usage.ru_utime + user, usage.ru_stime + system, max(usage.ru_maxrss, peak)))
    if os.WIFSIGNALED(status):
        sys.exit(128 + os.WTERMSIG(status))
    sys.exit(os.WEXITSTATUS(status))


if __name__ == "__main__":
    main()
