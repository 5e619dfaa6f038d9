#!/usr/bin/env python3
"""The benchmark table's sums and ratios (bench/report.py) and the cost reader of every measured
command (bench/run_one.py), on small row files and real child processes."""
import os
import subprocess
import sys
import tempfile
import unittest

BENCH = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "bench")
sys.path.insert(0, BENCH)
import report  # noqa: E402

PIPELINE = "PAK pipeline"


def row(role, what, unit="s", wall="-", cpu="-", server="-", note="-", peak=None, case=PIPELINE):
    fields = [case, role, what, unit, wall, cpu, server, note]
    if peak is not None:
        fields.append(peak)
    return "\t".join(fields) + "\n"


class TableTest(unittest.TestCase):
    def table(self, *rows):
        with tempfile.NamedTemporaryFile("w", suffix=".tsv", delete=False) as f:
            f.writelines(rows)
        self.addCleanup(os.remove, f.name)
        return report.read_rows([f.name])

    def test_stage_rows_are_the_slowest_stage_and_the_sum(self):
        rows = self.table(row("project", "run", wall="1.5", cpu="2.0", peak="45056"),
                          row("stage", "download", wall="0.4", cpu="0.3", server="0.2", peak="9216"),
                          row("stage", "verify", wall="0.1", cpu="0.1", server="0.0", peak="3072"),
                          row("stage", "codec", wall="0.2", cpu="0.9", peak="30720"))
        slowest, total = report.stage_rows(rows)
        self.assertEqual((slowest["role"], slowest["what"], slowest["wall"], slowest["peak"]),
                         ("reference", "slowest stage alone: download", 0.4, 9216))
        self.assertEqual(total["role"], "reference")
        for key, expected in (("wall", 0.7), ("cpu", 1.3), ("server", 0.2), ("peak", 30720)):
            self.assertAlmostEqual(total[key], expected, msg=key)

    def test_a_side_measured_in_turns_keeps_its_fastest_run(self):
        rows = report.fastest(self.table(row("project", "run", wall="1.6", cpu="2.0"),
                                         row("stage", "codec", wall="0.9", cpu="5.0"),
                                         row("project", "run", wall="1.5", cpu="2.2", peak="100"),
                                         row("stage", "codec", wall="1.1", cpu="4.0"),
                                         row("info", "last", unit="-"), row("info", "last", unit="-", note="2")))
        self.assertEqual([(r["role"], r["wall"], r["cpu"], r["peak"], r["note"]) for r in rows],
                         [("project", 1.5, 2.2, 100, "-"), ("stage", 0.9, 5.0, None, "-"), ("info", None, None, None, "-")])

    def test_a_stage_without_cpu_leaves_the_sum_without_cpu(self):
        rows = self.table(row("stage", "a", wall="0.4", cpu="0.3"), row("stage", "b", wall="0.1"))
        self.assertIsNone(report.stage_rows(rows)[1]["cpu"])
        self.assertEqual(report.stage_rows(self.table(row("project", "run", wall="1"))), [])

    def test_ratios_sit_on_the_compared_rows_of_the_same_unit(self):
        rows = [row("project", "run", wall="1.500", cpu="2.000", peak="45056"),
                row("stage", "download", wall="0.500", cpu="1.000"),
                row("info", "last PAK", unit="-"),
                row("project", "load", unit="ms", wall="20", case="latency"),
                row("reference", "idle", unit="ms", wall="10", case="latency"),
                row("floor", "nginx", unit="ms", wall="0.5", note="p99 1 ms", peak="2048", case="latency")]
        with tempfile.NamedTemporaryFile("w", suffix=".tsv", delete=False) as f:
            f.writelines(rows)
        self.addCleanup(os.remove, f.name)
        out = subprocess.run([sys.executable, os.path.join(BENCH, "report.py"), "table", f.name],
                             capture_output=True, text=True, check=True).stdout
        # The cells of each line that are not empty, by the row's "what".
        by_what = {}
        for line in out.splitlines():
            fields = [c.strip() for c in line.split("  ") if c.strip()]
            for what in ("run", "download", "slowest stage alone: download", "last PAK", "load", "idle", "nginx"):
                if what in fields:
                    by_what[what] = fields
        self.assertEqual(by_what["download"][-2:], ["3.00", "2.00"])  # x wall, x cpu
        self.assertEqual(by_what["slowest stage alone: download"][-2:], ["3.00", "2.00"])
        self.assertEqual(by_what["run"][-1], "44")  # peak MiB, no ratio on the project's own row
        self.assertEqual(by_what["last PAK"], ["info", "last PAK", "-", "-", "-"])
        self.assertEqual(by_what["idle"][-1], "2.00")  # load over idle
        self.assertEqual(by_what["nginx"][-3:], ["2", "40.00", "p99 1 ms"])


class RunOneTest(unittest.TestCase):
    def run_one(self, *command):
        with tempfile.NamedTemporaryFile(delete=False) as err:
            pass
        self.addCleanup(os.remove, err.name)
        done = subprocess.run([sys.executable, os.path.join(BENCH, "run_one.py"), err.name, *command],
                              capture_output=True, text=True)
        with open(err.name) as f:
            return done.returncode, done.stdout.split(), f.read()

    def test_peak_memory_of_a_grandchild_and_cpu_of_the_tree(self):
        # A shell whose child holds 64 MiB: the peak is the child's, its CPU time is counted.
        touch = "b = bytearray(64 << 20); b[::4096] = bytes(len(b[::4096]))"
        code, figures, _ = self.run_one("sh", "-c", "\"$0\" -c \"$1\"; true", sys.executable, touch)
        self.assertEqual(code, 0)
        wall, user, system, peak = (float(x) for x in figures)
        self.assertGreater(peak, 64 * 1024)
        self.assertGreater(user + system, 0)
        self.assertGreaterEqual(wall, 0)

    def test_exit_status_and_error_output_pass_through(self):
        cases = [(("sh", "-c", "echo out; echo broken >&2; exit 3"), 3, "broken\n"),
                 (("sh", "-c", "kill -TERM $$"), 128 + 15, ""),
                 (("no-such-program-here",), 127, "no-such-program-here: No such file or directory\n")]
        for command, code, error in cases:
            with self.subTest(command=command):
                got, figures, text = self.run_one(*command)
                self.assertEqual((got, text), (code, error))
                self.assertNotIn("out", figures)


if __name__ == "__main__":
    unittest.main()
