#!/usr/bin/env python3
"""The benchmarks' one table, and the rows it is made of.

Rows are tab-separated lines, one measurement each:
    case  role  what  unit  wall  cpu  server_cpu  note  [peak_kib]
role is "project" (our code), "stage" (one stage of the project's work done alone by the
strongest outside tool: the table adds the slowest stage and the sum of the stages as two
reference rows), "reference" (the strongest outside tool doing the same work, or the project's
own code in a setting to compare with), "floor" (the least the work can cost: reading or copying
the bytes once) or "info" (shown beside). wall and cpu are in the row's unit ("s" for whole runs,
"ms" for a request's latency, "us/msg" per message, "ns" / "us" / "ms" per call of a
microbenchmark); cpu is user + system time of every process of the side measured; server_cpu is
the serving nginx's processor time in seconds; peak_kib is the largest resident set in KiB that
one process of the side reached. "-" (or a missing field) stands for a figure not taken. A side
measured several times (scripts that take turns between the sides, so that each sees the same
load) has several rows of the same case, role and what: the table keeps the fastest.

    report.py table ROWS...           prints the table of the rows in these files
    report.py gbench JSON KIND        turns a Google Benchmark JSON file into rows (on stdout);
                                      KIND names the mapping below ("net", "channel", "dump",
                                      "text" or "zelstl")
"""
import json
import sys

ORDER = {"project": 0, "stage": 1, "reference": 2, "floor": 3, "info": 4}


def number(text):
    try:
        return float(text)
    except ValueError:
        return None


def fmt(value, unit):
    if value is None:
        return "-"
    if unit == "s":
        return "%.3f" % value
    return "%.2f" % value


def with_unit(value, unit):
    return "-" if value is None else fmt(value, unit) + " " + unit


def fastest(rows):
    """One row per side: of rows with the same case, role, what and unit the one with the lowest
    wall time, in the place of the first of them."""
    kept = {}
    order = []
    for r in rows:
        key = (r["case"], r["role"], r["what"], r["unit"])
        if key not in kept:
            order.append(key)
            kept[key] = r
        elif r["wall"] is not None and (kept[key]["wall"] is None or r["wall"] < kept[key]["wall"]):
            kept[key] = r
    return [kept[key] for key in order]


def read_rows(paths):
    rows = []
    for path in paths:
        with open(path, encoding="utf-8") as f:
            for line in f:
                fields = line.rstrip("\n").split("\t")
                if len(fields) < 8 or line.startswith("#"):
                    continue
                case, role, what, unit, wall, cpu, server, note = fields[:8]
                peak = number(fields[8]) if len(fields) > 8 else None
                rows.append(dict(case=case, role=role, what=what, unit=unit, wall=number(wall),
                                 cpu=number(cpu), server=number(server), note=note, peak=peak))
    return rows


def total(values):
    """The sum, or None when one of the values is missing."""
    return None if any(v is None for v in values) else sum(values)


def stage_rows(group):
    """The two rows a pipeline is held against: its slowest stage alone, and all its stages one
    after another (wall, CPU and server time added up, the largest peak of one of them)."""
    stages = [r for r in group if r["role"] == "stage"]
    if not stages or any(r["wall"] is None for r in stages):
        return []
    slowest = max(stages, key=lambda r: r["wall"])
    servers = [r["server"] for r in stages if r["server"] is not None]
    peaks = [r["peak"] for r in stages if r["peak"] is not None]
    return [
        dict(slowest, role="reference", what="slowest stage alone: " + slowest["what"], note=""),
        dict(case=slowest["case"], role="reference", unit=slowest["unit"],
             what="the %d stages one after another (sum)" % len(stages),
             wall=total([r["wall"] for r in stages]), cpu=total([r["cpu"] for r in stages]),
             server=sum(servers) if servers else None, peak=max(peaks) if peaks else None, note=""),
    ]


def ratio(a, b):
    if a is None or not b:
        return ""
    return "%.2f" % (a / b)


def table(paths):
    rows = fastest(read_rows(paths))
    cases = []
    for r in rows:
        if r["case"] not in cases:
            cases.append(r["case"])
    head = ("case", "side", "what", "wall", "cpu", "peak MiB", "x wall", "x cpu", "server cpu s", "note")
    lines = []
    for case in cases:
        group = [r for r in rows if r["case"] == case]
        group = group + stage_rows(group)
        project = next((r for r in group if r["role"] == "project"), None)
        first = True
        for r in sorted(group, key=lambda r: ORDER.get(r["role"], len(ORDER))):
            x_wall = x_cpu = ""
            if project and r is not project and r["unit"] == project["unit"]:
                x_wall = ratio(project["wall"], r["wall"])
                x_cpu = ratio(project["cpu"], r["cpu"])
            unit = r["unit"]
            peak = "%.0f" % (r["peak"] / 1024) if r["peak"] is not None else "-"
            lines.append((case if first else "", r["role"], r["what"],
                          with_unit(r["wall"], unit), with_unit(r["cpu"], unit), peak,
                          x_wall, x_cpu, fmt(r["server"], "s") if r["server"] is not None else "",
                          "" if r["note"] == "-" else r["note"]))
            first = False
        lines.append(None)
    widths = [len(h) for h in head]
    for line in lines:
        if line:
            widths = [max(w, len(c)) for w, c in zip(widths, line)]

    # The note is the last column and is not padded.
    def show(cells):
        return "  ".join(c.ljust(w) for c, w in zip(cells[:-1], widths[:-1])) + "  " + cells[-1]
    print(show(head).rstrip())
    print(show(tuple("-" * w for w in widths)).rstrip())
    for line in lines:
        print(show(line).rstrip() if line else "")
    print("x wall / x cpu: the project row's wall / CPU time divided by this row's (below 1: ours is"
          " faster; lower is better). cpu: user + system of every process of that side. peak MiB:"
          " the largest resident set one process of that side reached. stage: one stage of the"
          " project's work done alone; the slowest stage and the sum of the stages follow as"
          " references.")


# Google Benchmark cases, by kind: name (before any "/") -> (case, role, what). Cases with the
# counters wall_s and cpu_s give rows in seconds (net), with wall_ms and cpu_ms rows in
# milliseconds (dump); the others give real and CPU time in the benchmark's own time unit.
NET = {
    "BM_OneGiB_HttpDownloader": ("download one 1 GiB file (nginx)", "project", "HttpDownloader"),
    "BM_OneGiB_CurlTool": ("download one 1 GiB file (nginx)", "reference", "curl -o"),
    "BM_2000x64KiB_HttpDownloader": ("download 2000 x 64 KiB, 4 at once (nginx)", "project",
                                     "HttpDownloader, 4 transfers"),
    "BM_2000x64KiB_CurlTool": ("download 2000 x 64 KiB, 4 at once (nginx)", "reference",
                               "curl --parallel-max 4"),
}
DUMP_CASE = "crash dump and stack walk of a stopped process with 200 threads"
DUMP = {
    "AttachDumpDetach": (DUMP_CASE, "project", "ProcessMonitor: attach, stop, dump, walk, release"),
    "EuStack": (DUMP_CASE, "reference", "eu-stack -p: attach, unwind every thread, release"),
    "DumpAndWalk": (DUMP_CASE, "info", "ProcessMonitor: dump and walk only (already stopped)"),
}
TEXT_CASE = "formatting 5 arguments (%d %u %s %5.2f %08X) into 256 characters, per call"
TEXT = {
    "BM_FormatTextPrintfDirectives": (TEXT_CASE, "project", "FormatText, printf directives"),
    "BM_Snprintf": (TEXT_CASE, "reference", "snprintf (glibc)"),
    "BM_FormatTextBraceDirectives": (TEXT_CASE, "info", "FormatText, brace directives"),
    "BM_FormatTextUtf16": (TEXT_CASE, "info", "FormatText, UTF-16"),
}
MAP_INSERT = "hash map: insert 100,000 asset paths"
MAP_FIND = "hash map: find 100,000 asset paths"
PUSH = "vector: push_back of 100,000 u32"
ITERATE = "vector: iterating over 100,000 u32"
ZELSTL = {
    "ZelUnorderedMapInsert": (MAP_INSERT, "project", "zel::unordered_map"),
    "StdUnorderedMapInsert": (MAP_INSERT, "reference", "std::unordered_map"),
    "ZelUnorderedMapFullHashInsert": (MAP_INSERT, "info", "zel::unordered_map, FNV-1 of the whole key"),
    "ZelUnorderedMapFind": (MAP_FIND, "project", "zel::unordered_map"),
    "StdUnorderedMapFind": (MAP_FIND, "reference", "std::unordered_map"),
    "ZelUnorderedMapFullHashFind": (MAP_FIND, "info", "zel::unordered_map, FNV-1 of the whole key"),
    "ZelVectorPushBack": (PUSH, "project", "zel::vector"),
    "StdVectorPushBack": (PUSH, "reference", "std::vector"),
    "ZelVectorIterate": (ITERATE, "project", "zel::vector"),
    "StdVectorIterate": (ITERATE, "reference", "std::vector"),
}
MAPPINGS = {"net": NET, "dump": DUMP, "text": TEXT, "zelstl": ZELSTL}


def channel_case(name):
    """Maps a ChannelBench name ("BM_ChannelOneWay/size:16/ring:65536/real_time") to a row key.
    The programs' ring (64 KiB) is the project's row, the blocking socketpair the reference; the
    1 MiB ring and the polling socketpair are shown beside them."""
    parts = name.split("/")
    args = dict(p.split(":", 1) for p in parts[1:] if ":" in p)
    base = parts[0]
    size = args.get("size")
    ring = args.get("ring")
    if base.endswith("RoundTrip"):
        case = "channel round trip, 16 B"
    else:
        case = "channel one way, %s B records" % size
    if base.startswith("BM_Channel"):
        ring_text = "%d KiB ring" % (int(ring) // 1024) if ring else ""
        # The programs' ring size is the project's figure; a larger ring is shown beside it.
        role = "project" if ring in (None, "65536") else "info"
        return case, role, "channel, " + ring_text
    if args.get("poll") == "1":
        return case, "info", "socketpair, polls 50 us first"
    return case, "reference", "socketpair, blocks at once"


def row(*fields):
    print("\t".join(fields))


def gbench(path, kind):
    with open(path, encoding="utf-8") as f:
        data = json.load(f)
    for b in data.get("benchmarks", []):
        if b.get("run_type") == "aggregate" or b.get("error_occurred"):
            continue
        name = b["name"]
        if kind == "channel":
            case, role, what = channel_case(name)
            wall = b.get("wall_us_per_msg")
            mine = b.get("cpu_us_per_msg")
            peer = b.get("peer_cpu_us_per_msg")
            if wall is None or mine is None or peer is None:
                continue
            note = "cpu: %.2f sender + %.2f receiver" % (mine, peer)
            if "MiB_per_s" in b:
                note += ", %.0f MiB/s" % b["MiB_per_s"]
            row(case, role, what, "us/msg", "%.4f" % wall, "%.4f" % (mine + peer), "-", note)
            continue
        key = MAPPINGS[kind].get(name.split("/")[0])
        if not key:
            continue
        case, role, what = key
        if "wall_s" in b:
            server = b.get("server_cpu_s")
            note = "%.2f cpu s/GiB, %.0f MiB/s" % (b.get("cpu_s_per_GiB", 0), b.get("MiB_per_s", 0))
            row(case, role, what, "s", "%.4f" % b["wall_s"], "%.4f" % b["cpu_s"],
                "%.4f" % server if server is not None else "-", note)
        elif "wall_ms" in b:
            note = "%d runs" % b.get("iterations", 0)
            row(case, role, what, "ms", "%.3f" % b["wall_ms"], "%.3f" % b["cpu_ms"], "-", note)
        else:
            unit = b.get("time_unit", "ns")
            note = "%d iterations" % b.get("iterations", 0)
            row(case, role, what, unit, "%.4f" % b["real_time"], "%.4f" % b["cpu_time"], "-", note)


def main():
    if len(sys.argv) >= 2 and sys.argv[1] == "table":
        table(sys.argv[2:])
    elif len(sys.argv) == 4 and sys.argv[1] == "gbench" and (sys.argv[3] in MAPPINGS or sys.argv[3] == "channel"):
        gbench(sys.argv[2], sys.argv[3])
    else:
        sys.exit(__doc__)


if __name__ == "__main__":
    main()
