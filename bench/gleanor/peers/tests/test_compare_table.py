"""Tests of the comparison table: reading Google Benchmark JSON and the peers' lines."""

import os
import sys
import unittest

sys.dont_write_bytecode = True  # keep the source tree free of __pycache__
sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), ".."))

import compare_table  # noqa: E402


def run(name, real_time, unit="ns", **extra):
    entry = {"name": name, "run_name": name.split("_median")[0].split("_mean")[0],
             "run_type": "iteration", "real_time": real_time, "cpu_time": real_time, "time_unit": unit}
    entry.update(extra)
    return entry


class GleanorMediansTest(unittest.TestCase):
    def test_reports(self):
        cases = [
            ("plain runs, mixed units",
             [run("BM_Search", 1500000), run("BM_Toc", 9.5, "ms"), run("BM_Chapter", 250, "us")],
             {"search": 1.5, "toc": 9.5, "chapter": 0.25}),
            ("repetitions without aggregates: median of the runs",
             [run("BM_Toc", 3, "ms"), run("BM_Toc", 1, "ms"), run("BM_Toc", 100, "ms")],
             {"toc": 3.0}),
            ("median aggregate wins over runs and the mean",
             [run("BM_Search", 1, "ms"), run("BM_Search", 9, "ms"),
              run("BM_Search_mean", 5, "ms", run_type="aggregate", aggregate_name="mean"),
              run("BM_Search_median", 2, "ms", run_type="aggregate", aggregate_name="median")],
             {"search": 2.0}),
            ("arguments after a slash and unknown benchmarks",
             [run("BM_Chapter/real_time", 4, "ms"), run("BM_Other", 1, "ms")],
             {"chapter": 4.0}),
            ("errored runs are left out",
             [run("BM_Search", 1, "ms", error_occurred=True, error_message="bad corpus")],
             {}),
        ]
        for label, benchmarks, expected in cases:
            with self.subTest(label):
                got = compare_table.gleanor_medians({"benchmarks": benchmarks})
                self.assertEqual(set(got), set(expected))
                for flow, ms in expected.items():
                    self.assertAlmostEqual(got[flow], ms)


class TableTest(unittest.TestCase):
    PEER_LINES = [
        '{"peer": "go-goquery", "flow": "search", "median_ms": 2.0}\n',
        "some log line of a peer\n",
        '{"peer":"python-lxml","flow":"search","median_ms":4.0}\n',
        '{"peer": "go-goquery", "flow": "toc", "median_ms": 10.0}\n',
    ]

    def test_ratio_against_fastest_peer(self):
        peers = compare_table.read_peer_lines(self.PEER_LINES)
        self.assertEqual(list(peers), ["go-goquery", "python-lxml"])
        table = compare_table.build_table(peers, {"search": 1.0, "toc": 20.0})
        lines = {line.split()[0]: line for line in table.splitlines()[3:]}
        self.assertIn("0.50x (go-goquery)", lines["search"])
        self.assertIn("2.00x (go-goquery)", lines["toc"])
        # No Gleanor time and no peer time for the chapter flow: placeholders, no ratio.
        self.assertEqual(lines["chapter"].split(), ["chapter", "-", "-", "-", "-"])

    def test_without_gleanor_shows_the_reason(self):
        peers = compare_table.read_peer_lines(self.PEER_LINES)
        table = compare_table.build_table(peers, None, "gleanor_bench did not build")
        self.assertTrue(table.endswith("Gleanor: gleanor_bench did not build"))
        self.assertNotIn("x (", table)


if __name__ == "__main__":
    unittest.main()
