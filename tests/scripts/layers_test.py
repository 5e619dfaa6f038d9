#!/usr/bin/env python3
"""The layering check (scripts/layers) on small trees with their target graphs: a tree that
keeps the rules passes, and each way of breaking them fails with a line that names the fault."""
import os
import subprocess
import sys
import tempfile
import unittest

LAYERS = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "scripts", "layers")

# tools/low is the lower library, tools/high links it; tools/app is a program over high.
FILES = {
    "tools/low/Low.h": "#pragma once\n",
    "tools/low/Low.cpp": '#include "low/Low.h"\n',
    "tools/high/High.h": '#pragma once\n#include "low/Low.h"\n',
    "tools/high/High.cpp": '#include "high/High.h"\n',
    "tools/app/main.cpp": '#include "high/High.h"\n',
}
TARGETS = {
    # name: (type, folder, sources, links, passed on)
    "low": ("STATIC_LIBRARY", "tools/low", ["Low.cpp"], [], []),
    "high": ("STATIC_LIBRARY", "tools/high", ["High.cpp"], ["low"], ["low"]),
    "app": ("EXECUTABLE", "tools/app", ["main.cpp"], ["high"], []),
}

# Folders of the product's parts: the platform, the patch engine over it, the launcher over
# both, and the crash reporter over the platform alone.
PROGRAM_FILES = {
    "platform/os/Os.h": "#pragma once\n",
    "platform/os/Os.cpp": '#include "os/Os.h"\n',
    "tools/cinder/net/Net.h": '#pragma once\n#include "os/Os.h"\n',
    "tools/cinder/net/Net.cpp": '#include "cinder/net/Net.h"\n',
    "tools/cinder/cinderui/shell/Zip.h": '#pragma once\n#include "cinder/net/Net.h"\n',
    "tools/cinder/cinderui/shell/Zip.cpp": '#include "cinder/cinderui/shell/Zip.h"\n',
    "tools/VeskErrorHandler/report/Report.cpp": '#include "os/Os.h"\n',
}
PROGRAM_TARGETS = {
    "zel_os": ("STATIC_LIBRARY", "platform/os", ["Os.cpp"], [], []),
    "cinder_net": ("STATIC_LIBRARY", "tools/cinder/net", ["Net.cpp"], ["zel_os"], ["zel_os"]),
    "cinderui_shell": ("STATIC_LIBRARY", "tools/cinder/cinderui/shell", ["Zip.cpp"], ["cinder_net"], ["cinder_net"]),
    "veskerrorhandler_report": ("STATIC_LIBRARY", "tools/VeskErrorHandler/report", ["Report.cpp"], ["zel_os"], []),
}


class LayersTest(unittest.TestCase):
    def run_layers(self, files=None, targets=None):
        root = tempfile.mkdtemp()
        self.addCleanup(subprocess.run, ["rm", "-rf", root])
        for path, text in (FILES if files is None else files).items():
            os.makedirs(os.path.dirname(os.path.join(root, path)), exist_ok=True)
            with open(os.path.join(root, path), "w") as f:
                f.write(text)
        graph = os.path.join(root, "graph.txt")
        with open(graph, "w") as f:
            for name, (kind, folder, sources, links, interface) in (TARGETS if targets is None else targets).items():
                f.write("\t".join([name, kind, os.path.join(root, folder), ";".join(sources), ";".join(links),
                                   ";".join(interface)]) + "\n")
        result = subprocess.run([sys.executable, LAYERS, graph, "--root", root], capture_output=True, text=True)
        return result.returncode, result.stdout

    def test_a_tree_that_keeps_the_rules_passes(self):
        code, out = self.run_layers()
        self.assertEqual(0, code, out)
        self.assertIn("every include keeps the layers", out)

    def test_each_broken_rule_fails_and_is_named(self):
        def changed_files(**changes):
            return {**FILES, **changes}

        def changed_targets(**changes):
            return {**TARGETS, **changes}

        rows = [
            ("an include the wrong way",
             changed_files(**{"tools/low/Low.cpp": '#include "low/Low.h"\n#include "high/High.h"\n'}), None,
             'tools/low/Low.cpp:2: includes "high/High.h" of high, which low does not link'),
            ("a cycle of links", None,
             changed_targets(low=("STATIC_LIBRARY", "tools/low", ["Low.cpp"], ["high"], [])),
             "the targets high, low link each other (a cycle)"),
            ("a header by its short name",
             changed_files(**{"tools/high/High.cpp": '#include "High.h"\n'}), None,
             'tools/high/High.cpp:1: include "high/High.h", not "High.h"'),
            ("a folder of code without a target",
             changed_files(**{"tools/loose/Loose.cpp": "int x;\n"}), None,
             "tools/loose: holds code but no target"),
            ("a source no target compiles",
             changed_files(**{"tools/low/Extra.cpp": "int y;\n"}), None,
             "tools/low/Extra.cpp: a source that no target compiles"),
            ("two targets in one folder", None,
             changed_targets(low2=("STATIC_LIBRARY", "tools/low", [], [], [])),
             "tools/low: one folder, one target; it holds low, low2"),
            ("a public header using what its target keeps to itself",
             None, changed_targets(high=("STATIC_LIBRARY", "tools/high", ["High.cpp"], ["low"], [])),
             'tools/high/High.h:2: includes "low/Low.h" of low, which high does not pass on'),
        ]
        for name, files, targets, expected in rows:
            with self.subTest(name):
                code, out = self.run_layers(files, targets)
                self.assertEqual(1, code, out)
                self.assertIn(expected, out)

    def test_each_program_stands_on_the_platform_alone(self):
        code, out = self.run_layers(PROGRAM_FILES, PROGRAM_TARGETS)
        self.assertEqual(0, code, out)

        report_uses_zip = {**PROGRAM_FILES, "tools/VeskErrorHandler/report/Report.cpp":
                           '#include "cinder/cinderui/shell/Zip.h"\n'}
        rows = [
            ("a program linking another program's folder", report_uses_zip,
             {**PROGRAM_TARGETS, "veskerrorhandler_report": (
                 "STATIC_LIBRARY", "tools/VeskErrorHandler/report", ["Report.cpp"], ["cinderui_shell"], [])},
             ["tools/VeskErrorHandler/report: veskerrorhandler_report links cinderui_shell of "
              "tools/cinder/cinderui/shell: a folder of the crash reporter uses the launcher's; what two "
              "programs share belongs in platform/",
              'tools/VeskErrorHandler/report/Report.cpp:1: includes "cinder/cinderui/shell/Zip.h": a folder '
              "of the crash reporter uses the launcher's"]),
            ("a program linking an engine it is not built on", PROGRAM_FILES,
             {**PROGRAM_TARGETS, "veskerrorhandler_report": (
                 "STATIC_LIBRARY", "tools/VeskErrorHandler/report", ["Report.cpp"], ["cinder_net"], [])},
             ["veskerrorhandler_report links cinder_net of tools/cinder/net: the crash reporter does not "
              "build on the patch engine"]),
            ("the engine linking a program above it", PROGRAM_FILES,
             {**PROGRAM_TARGETS, "cinder_net": (
                 "STATIC_LIBRARY", "tools/cinder/net", ["Net.cpp"], ["zel_os", "veskerrorhandler_report"], [])},
             ["cinder_net links veskerrorhandler_report of tools/VeskErrorHandler/report: the patch engine "
              "does not build on the crash reporter"]),
        ]
        for name, files, targets, expected in rows:
            with self.subTest(name):
                code, out = self.run_layers(files, targets)
                self.assertEqual(1, code, out)
                for line in expected:
                    self.assertIn(line, out)


if __name__ == "__main__":
    unittest.main()
