#!/usr/bin/env python3
"""The benchmarks' one table, and the rows it is made of.

Rows are tab-separated lines, one measurement each:
    case  role  what  unit  wall  cpu  server_cpu  note
role is "project" (our code), "reference" (the strongest outside tool doing the same work) or
"floor" (the least the work can cost: reading or copying the bytes once). wall and cpu are in the
row's unit ("s" for whole runs, "us/msg" per message); cpu is user + system time of every process
of the side measured; server_cpu is the serving nginx's processor time in seconds ("-": none).

    report.py table ROWS...           prints the table of the rows in these files
    report.py gbench JSON CASES       turns a Google Benchmark JSON file into rows (on stdout);
                                      CASES names the mapping below ("net" or "channel")
"""
import json
import sys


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


def read_rows(paths):
    rows = []
    for path in paths:
        with open(path, encoding="utf-8") as f:
            for line in f:
                fields = line.rstrip("\n").split("\t")
                if len(fields) < 8 or line.startswith("#"):
                    continue
                case, role, what, unit, wall, cpu, server, note = fields[:8]
                rows.append(dict(case=case, role=role, what=what, unit=unit, wall=number(wall),
                                 cpu=number(cpu), server=number(server), note=note))
    return rows


def table(paths):
    rows = read_rows(paths)
    cases = []
    for r in rows:
        if r["case"] not in cases:
            cases.append(r["case"])
    head = ("case", "side", "what", "wall", "cpu", "x ref", "x floor", "server cpu s", "note")
    lines = []
    for case in cases:
        group = [r for r in rows if r["case"] == case]
        project = next((r for r in group if r["role"] == "project"), None)
        reference = next((r for r in group if r["role"] == "reference"), None)
        floor = next((r for r in group if r["role"] == "floor"), None)
        order = {"project": 0, "reference": 1, "floor": 2}
        first = True
        for r in sorted(group, key=lambda r: order.get(r["role"], 3)):
            to_ref = to_floor = ""
            if r is project and project["wall"]:
                if reference and reference["wall"]:
                    to_ref = "%.2f" % (project["wall"] / reference["wall"])
                if floor and floor["wall"]:
                    to_floor = "%.2f" % (project["wall"] / floor["wall"])
            unit = r["unit"]
            lines.append((case if first else "", r["role"], r["what"],
                          fmt(r["wall"], unit) + " " + unit, fmt(r["cpu"], unit) + " " + unit,
                          to_ref, to_floor, fmt(r["server"], "s") if r["server"] is not None else "",
                          r["note"]))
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
    print("x ref / x floor: wall time of our code divided by the reference's / the floor's (lower is"
          " better); cpu: user + system of every process of that side.")


# Google Benchmark cases: name prefix -> (case, role, what, unit kind).
NET = {
    "BM_OneGiB_HttpDownloader": ("download one 1 GiB file (nginx)", "project", "HttpDownloader", "run"),
    "BM_OneGiB_CurlTool": ("download one 1 GiB file (nginx)", "reference", "curl -o", "run"),
    "BM_2000x64KiB_HttpDownloader": ("download 2000 x 64 KiB, 4 at once (nginx)", "project",
                                     "HttpDownloader, 4 transfers", "run"),
    "BM_2000x64KiB_CurlTool": ("download 2000 x 64 KiB, 4 at once (nginx)", "reference",
                               "curl --parallel-max 4", "run"),
}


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


def gbench(path, kind):
    with open(path, encoding="utf-8") as f:
        data = json.load(f)
    for b in data.get("benchmarks", []):
        if b.get("run_type") == "aggregate" or b.get("error_occurred"):
            continue
        name = b["name"]
        if kind == "net":
            key = next((k for k in NET if name.startswith(k + "/") or name == k), None)
            if not key:
                continue
            case, role, what, _ = NET[key]
            wall = b.get("wall_s")
            cpu = b.get("cpu_s")
            server = b.get("server_cpu_s")
            note = "%.2f cpu s/GiB, %.0f MiB/s" % (b.get("cpu_s_per_GiB", 0), b.get("MiB_per_s", 0))
            print("\t".join([case, role, what, "s", "%.4f" % wall, "%.4f" % cpu,
                             "%.4f" % server if server is not None else "-", note]))
        elif kind == "channel":
            case, role, what = channel_case(name)
            wall = b.get("wall_us_per_msg")
            mine = b.get("cpu_us_per_msg")
            peer = b.get("peer_cpu_us_per_msg")
            if wall is None or mine is None or peer is None:
                continue
            note = "cpu: %.2f sender + %.2f receiver" % (mine, peer)
            if "MiB_per_s" in b:
                note += ", %.0f MiB/s" % b["MiB_per_s"]
            print("\t".join([case, role, what, "us/msg", "%.4f" % wall, "%.4f" % (mine + peer), "-", note]))


def main():
    if len(sys.argv) >= 2 and sys.argv[1] == "table":
        table(sys.argv[2:])
    elif len(sys.argv) == 4 and sys.argv[1] == "gbench":
        gbench(sys.argv[2], sys.argv[3])
    else:
        sys.exit(__doc__)


if __name__ == "__main__":
    main()
