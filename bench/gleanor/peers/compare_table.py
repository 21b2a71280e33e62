#!/usr/bin/python3
"""Prints the comparison table of the Gleanor benchmark.

Usage: compare_table.py --peers PEERS.jsonl [--gleanor GLEANOR.json] [--gleanor-note TEXT]

PEERS.jsonl holds the peers' lines {"peer": ..., "flow": ..., "median_ms": ...};
GLEANOR.json is Google Benchmark's JSON output of gleanor_bench, whose benchmarks
BM_Search, BM_Toc and BM_Chapter measure the flows search, toc and chapter.
For each flow the table shows every median in milliseconds and Gleanor's time
divided by the fastest peer's (below 1 means Gleanor is faster).
"""

import argparse
import json
import statistics
import sys

FLOWS = ["search", "toc", "chapter"]
UNIT_TO_MS = {"ns": 1e-6, "us": 1e-3, "ms": 1.0, "s": 1e3}


def read_peer_lines(lines):
    """{peer: {flow: median_ms}}, peers in the order they first appear."""
    result = {}
    for raw in lines:
        raw = raw.strip()
        if not raw.startswith("{"):
            continue
        rec = json.loads(raw)
        result.setdefault(rec["peer"], {})[rec["flow"]] = float(rec["median_ms"])
    return result


def flow_of_benchmark(name):
    """Maps a benchmark name such as "BM_Search/real_time" or "BM_Toc_median" to its flow."""
    base = name.split("/")[0]
    if base.startswith("BM_"):
        base = base[3:]
    base = base.lower()
    for flow in FLOWS:
        if base.startswith(flow):
            return flow
    return None


def gleanor_medians(report):
    """{flow: median_ms} from a Google Benchmark JSON report.

    Uses the "median" aggregate when the run had repetitions, otherwise the median of
    the plain runs. Runs that reported an error are left out."""
    aggregates, runs = {}, {}
    for b in report.get("benchmarks", []):
        if b.get("error_occurred"):
            continue
        flow = flow_of_benchmark(b.get("run_name") or b.get("name", ""))
        if flow is None or "real_time" not in b:
            continue
        ms = float(b["real_time"]) * UNIT_TO_MS.get(b.get("time_unit", "ns"), 1e-6)
        if b.get("run_type") == "aggregate":
            if b.get("aggregate_name") == "median":
                aggregates[flow] = ms
        else:
            runs.setdefault(flow, []).append(ms)
    medians = {flow: statistics.median(v) for flow, v in runs.items()}
    medians.update(aggregates)
    return medians


def format_ms(value):
    return "-" if value is None else "%.3f" % value


def build_table(peers, gleanor, gleanor_note=None):
    peer_names = list(peers)
    header = ["flow", "Gleanor"] + peer_names + ["Gleanor / fastest peer"]
    rows = []
    for flow in FLOWS:
        g = gleanor.get(flow) if gleanor is not None else None
        peer_times = [(peers[p][flow], p) for p in peer_names if flow in peers[p]]
        if g is not None and peer_times:
            best, best_name = min(peer_times)
            ratio = "%.2fx (%s)" % (g / best, best_name) if best > 0 else "-"
        else:
            ratio = "-"
        rows.append([flow, format_ms(g)] + [format_ms(peers[p].get(flow)) for p in peer_names] + [ratio])

    widths = [max(len(r[i]) for r in [header] + rows) for i in range(len(header))]
    out = ["median milliseconds per flow (page parse included)"]
    out.append("  ".join(h.ljust(w) if i == 0 else h.rjust(w) for i, (h, w) in enumerate(zip(header, widths))))
    out.append("  ".join("-" * w for w in widths))
    for r in rows:
        out.append("  ".join(c.ljust(w) if i == 0 else c.rjust(w) for i, (c, w) in enumerate(zip(r, widths))))
    if gleanor is None or not gleanor:
        out.append("Gleanor: %s" % (gleanor_note or "no results"))
    return "\n".join(out)


def main(argv=None):
    ap = argparse.ArgumentParser()
    ap.add_argument("--peers", required=True)
    ap.add_argument("--gleanor")
    ap.add_argument("--gleanor-note")
    args = ap.parse_args(argv)

    with open(args.peers, encoding="utf-8") as f:
        peers = read_peer_lines(f)
    gleanor = None
    if args.gleanor:
        with open(args.gleanor, encoding="utf-8") as f:
            gleanor = gleanor_medians(json.load(f))
    print(build_table(peers, gleanor, args.gleanor_note))
    return 0


if __name__ == "__main__":
    sys.exit(main())
