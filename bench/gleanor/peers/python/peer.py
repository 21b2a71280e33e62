#!/usr/bin/python3
"""Benchmark peer: the three page flows with lxml and cssselect.

Usage: peer.py CORPUS_DIR [--min-time SECONDS] [--min-iters N]

Checks every flow's result against expected.json once (exits 1 on any difference),
then times each flow (parse from the in-memory page bytes + extraction) and prints
one JSON line per flow: {"peer": ..., "flow": ..., "median_ms": ...}.
"""

import argparse
import json
import os
import re
import statistics
import sys
import time

import lxml.etree
import lxml.html
from lxml.cssselect import CSSSelector

PEER = "python-lxml"

# Selectors are compiled once, the way lxml's documentation recommends for repeated use.
SEL_BOOK = CSSSelector("div.book", translator="html")
SEL_NAME = CSSSelector("h3.name a", translator="html")
SEL_AUTHOR = CSSSelector(".author", translator="html")
SEL_KIND = CSSSelector(".kind", translator="html")
SEL_INTRO = CSSSelector(".intro", translator="html")
SEL_LATEST = CSSSelector(".latest a", translator="html")
SEL_WORDS = CSSSelector(".words", translator="html")
SEL_COVER = CSSSelector("img.cover", translator="html")
SEL_TOC = CSSSelector("#list dd a", translator="html")
SEL_CONTENT = CSSSelector("#content", translator="html")
# Elements whose own text holds "下一页" (the link to a chapter's next page).
XPATH_NEXT = lxml.etree.XPath("//*[text()[contains(., '下一页')]]")
AD_RE = re.compile(r"请收藏本站.*?m\.example\.com")

PARSER = lxml.html.HTMLParser(encoding="utf-8")


def parse(data):
    return lxml.etree.fromstring(data, PARSER)


def first(selector, el):
    found = selector(el)
    return found[0] if found else None


def text_of(selector, el):
    node = first(selector, el)
    return node.text_content().strip() if node is not None else ""


def attr_of(selector, el, name):
    node = first(selector, el)
    if node is None:
        return "null"
    value = node.get(name)
    return "null" if value is None else value


def flow_search(data):
    root = parse(data)
    books = []
    for book in SEL_BOOK(root):
        books.append({
            "name": text_of(SEL_NAME, book),
            "author": text_of(SEL_AUTHOR, book),
            "kind": text_of(SEL_KIND, book),
            "intro": text_of(SEL_INTRO, book),
            "lastChapter": text_of(SEL_LATEST, book),
            "wordCount": text_of(SEL_WORDS, book),
            "bookUrl": attr_of(SEL_NAME, book, "href"),
            "coverUrl": attr_of(SEL_COVER, book, "src"),
        })
    return books


def flow_toc(data):
    root = parse(data)
    return [{"name": a.text_content().strip(), "url": a.get("href", "null")} for a in SEL_TOC(root)]


def content_text(el):
    """Text of an element with <br> as a line break, scripts and styles left out."""
    parts = [el.text or ""]
    for child in el:
        tag = child.tag if isinstance(child.tag, str) else None  # comments and PIs have no string tag
        if tag == "br":
            parts.append("\n")
        elif tag == "p":
            parts.append(child.text_content() + "\n")
        elif tag is not None and tag not in ("script", "style"):
            parts.append(child.text_content())
        parts.append(child.tail or "")
    return "".join(parts)


def flow_chapter(data):
    """The chapter page as the novel side reads it: content text without ads, and the next page's link."""
    root = parse(data)
    node = first(SEL_CONTENT, root)
    text = content_text(node) if node is not None else ""
    links = XPATH_NEXT(root)
    href = links[0].get("href") if links else None
    return {"text": AD_RE.sub("", text), "next": "null" if href is None else href}


FLOWS = [("search", "search.html", flow_search),
         ("toc", "toc.html", flow_toc),
         ("chapter", "chapter.html", flow_chapter)]


def describe_difference(expected, got):
    if isinstance(expected, list) and isinstance(got, list):
        if len(expected) != len(got):
            return "expected %d items, got %d" % (len(expected), len(got))
        for i, (e, g) in enumerate(zip(expected, got)):
            if e != g:
                return "item %d: expected %r, got %r" % (i, e, g)
    if isinstance(expected, str) and isinstance(got, str):
        for i, (e, g) in enumerate(zip(expected, got)):
            if e != g:
                return "first difference at character %d: expected %r, got %r" % (
                    i, expected[max(0, i - 20):i + 20], got[max(0, i - 20):i + 20])
        return "expected %d characters, got %d" % (len(expected), len(got))
    return "expected %r, got %r" % (expected, got)


def measure(fn, data, min_time, min_iters):
    # Warm-up: at least 3 runs and a tenth of the measuring time.
    warm_until = time.perf_counter() + min_time / 10
    warm = 0
    while warm < 3 or time.perf_counter() < warm_until:
        fn(data)
        warm += 1
    samples = []
    start = time.perf_counter()
    while len(samples) < min_iters or (time.perf_counter() - start < min_time and len(samples) < 100000):
        t0 = time.perf_counter_ns()
        fn(data)
        samples.append((time.perf_counter_ns() - t0) / 1e6)
    return statistics.median(samples)


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("corpus")
    ap.add_argument("--min-time", type=float, default=2.0)
    ap.add_argument("--min-iters", type=int, default=20)
    args = ap.parse_args()

    with open(os.path.join(args.corpus, "expected.json"), encoding="utf-8") as f:
        expected = json.load(f)
    pages = {}
    for flow, file_name, fn in FLOWS:
        with open(os.path.join(args.corpus, file_name), "rb") as f:
            pages[flow] = f.read()
        got = fn(pages[flow])
        if got != expected[flow]:
            sys.stderr.write("%s: flow %s extracted wrong data: %s\n"
                             % (PEER, flow, describe_difference(expected[flow], got)))
            return 1

    for flow, _, fn in FLOWS:
        median = measure(fn, pages[flow], args.min_time, args.min_iters)
        print(json.dumps({"peer": PEER, "flow": flow, "median_ms": round(median, 4)}), flush=True)
    return 0


if __name__ == "__main__":
    sys.exit(main())
