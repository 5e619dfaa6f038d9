#!/usr/bin/env python3
"""The virtual X server of the _x11 tests (tests/support/xvfb_test.sh): each run gets a display of
its own that serves every connection, whatever other servers and runs are beside it; it admits
only the run's programs, passes on the program's exit status and leaves nothing behind.
   xvfb_wrapper_test.py X_DISPLAY_CLIENT"""
import os
import subprocess
import sys
import unittest

WRAPPER = os.path.join(os.path.dirname(os.path.abspath(__file__)), "xvfb_test.sh")
CLIENT = None  # x_display_client, from the command line


def wrapped(script, **kwargs):
    """Starts a shell script on a server of the wrapper's; $CLIENT names the display client."""
    env = dict(os.environ, CLIENT=CLIENT)
    env.pop("DISPLAY", None)
    env.pop("XAUTHORITY", None)
    return subprocess.Popen([WRAPPER, "sh", "-c", script], env=env, stdout=subprocess.PIPE,
                            stderr=subprocess.STDOUT, text=True, **kwargs)


def finish(process):
    out, _ = process.communicate(timeout=120)
    return process.returncode, out


def value(out, name):
    """The text after "name " on the line that starts with it."""
    for line in out.splitlines():
        if line.startswith(name + " "):
            return line[len(name) + 1:]
    raise AssertionError("no line %r in:\n%s" % (name, out))


class XvfbWrapperTest(unittest.TestCase):
    def test_a_connection_right_after_the_last_client_left_is_served(self):
        # A server that resets once its last client has gone drops the client connecting then.
        code, out = finish(wrapped('"$CLIENT" 200'))
        self.assertEqual(0, code, out)
        self.assertIn("served 200", out)

    def test_runs_side_by_side_each_get_a_display_of_their_own(self):
        runs = [wrapped('echo "display $DISPLAY"; "$CLIENT" 50') for _ in range(6)]
        results = [finish(run) for run in runs]
        for code, out in results:
            self.assertEqual(0, code, out)
            self.assertIn("served 50", out)
        displays = [value(out, "display") for _, out in results]
        self.assertEqual(len(displays), len(set(displays)), displays)

    def test_servers_started_beside_it_pass_its_number_by(self):
        # One for the run's own number (as "Xvfb :99" is for its own) gives up at once; one that
        # searches for a free number from there ("xvfb-run -a") takes another.
        code, out = finish(wrapped(
            'number=${DISPLAY#:}; echo "display $DISPLAY"; '
            'timeout 30 Xvfb ":$number" -nolisten tcp >/dev/null 2>&1; echo "fixed $?"; '
            'xvfb-run -n "$number" -a sh -c \'echo "searching $DISPLAY"\'; '
            '"$CLIENT" 20'))
        self.assertEqual(0, code, out)
        self.assertNotIn(value(out, "fixed"), ("0", "124"), out)  # refused, not running or killed
        self.assertNotEqual(value(out, "display"), value(out, "searching"), out)
        self.assertIn("served 20", out)

    def test_only_the_runs_programs_are_admitted(self):
        code, out = finish(wrapped(
            'XAUTHORITY=/nonexistent "$CLIENT" 1 >/dev/null; echo "stranger $?"; "$CLIENT" 1'))
        self.assertEqual(0, code, out)
        self.assertEqual("1", value(out, "stranger"), out)
        self.assertIn("served 1", out)

    def test_the_programs_status_is_passed_on_and_nothing_is_left(self):
        code, out = finish(wrapped(
            'echo "display $DISPLAY"; echo "authority $XAUTHORITY"; '
            'echo "server $(cat "/tmp/.X${DISPLAY#:}-lock")"; exit 3'))
        self.assertEqual(3, code, out)
        self.assertFalse(os.path.exists(os.path.dirname(value(out, "authority"))), out)
        server = value(out, "server").strip()
        try:
            with open("/proc/%s/cmdline" % server, "rb") as cmdline:
                self.assertNotIn(b"Xvfb", cmdline.read(), "the server still runs")
        except FileNotFoundError:
            pass
        # Another run may hold the number by now, but not with this server.
        try:
            with open("/tmp/.X%s-lock" % value(out, "display")[1:]) as lock:
                self.assertNotEqual(server, lock.read().strip())
        except FileNotFoundError:
            pass

if __name__ == "__main__":
    CLIENT = sys.argv.pop(1)
    unittest.main()
