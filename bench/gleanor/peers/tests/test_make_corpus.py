"""Tests of the corpus generator: same bytes on every run, and the promised shape."""

import json
import os
import subprocess
import sys
import tempfile
import unittest

HERE = os.path.dirname(os.path.abspath(__file__))
GENERATOR = os.path.join(HERE, "..", "..", "make_corpus.py")
FILES = ["search.html", "toc.html", "chapter.html", "expected.json"]


def generate(out):
    subprocess.run([sys.executable, GENERATOR, out], check=True, stdout=subprocess.DEVNULL)
    result = {}
    for name in FILES:
        with open(os.path.join(out, name), "rb") as f:
            result[name] = f.read()
    return result


class MakeCorpusTest(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.tmp = tempfile.TemporaryDirectory()
        cls.first = generate(os.path.join(cls.tmp.name, "a"))

    @classmethod
    def tearDownClass(cls):
        cls.tmp.cleanup()

    def test_deterministic(self):
        second = generate(os.path.join(self.tmp.name, "b"))
        for name in FILES:
            self.assertEqual(self.first[name], second[name], name)

    def test_shape(self):
        expected = json.loads(self.first["expected.json"].decode("utf-8"))
        self.assertEqual(len(expected["search"]), 50)
        self.assertEqual(len({b["bookUrl"] for b in expected["search"]}), 50)
        self.assertEqual(len(expected["toc"]), 3000)
        self.assertEqual(expected["toc"][41], {"name": expected["toc"][41]["name"], "url": "/book/1/42.html"})
        self.assertTrue(expected["toc"][41]["name"].startswith("第42章 "))
        for name, low, high in [("search.html", 75, 90), ("toc.html", 380, 440)]:
            self.assertTrue(low * 1024 <= len(self.first[name]) <= high * 1024, name)

        chapter = expected["chapter"]["text"]
        cjk = sum(1 for ch in chapter if ord(ch) > 0x2e7f and ch != "\u00a0")
        self.assertTrue(11500 <= cjk <= 13000, cjk)
        self.assertTrue(48 * 1024 <= len(self.first["chapter.html"]) <= 56 * 1024)
        self.assertEqual(expected["chapter"]["next"], "/book/1/1024_2.html")
        page = self.first["chapter.html"].decode("utf-8")
        self.assertGreaterEqual(page.count("请收藏本站"), 2)  # ads are in the page ...
        self.assertNotIn("请收藏本站", chapter)                # ... and gone from the expected text
        self.assertNotIn("app2()", chapter)                    # scripts inside the content are left out
        self.assertIn("\n\n\u00a0\u00a0\u00a0\u00a0", chapter)  # <br> pairs and &nbsp; indents survive


if __name__ == "__main__":
    unittest.main()
