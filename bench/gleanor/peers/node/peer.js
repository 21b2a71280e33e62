#!/usr/bin/env node
// Benchmark peer: the three page flows with cheerio.
//
// Usage: node peer.js CORPUS_DIR [--min-time SECONDS] [--min-iters N]
//
// Checks every flow's result against expected.json once (exits 1 on any
// difference), then times each flow (parse from the in-memory page text plus
// extraction) and prints one JSON line per flow:
// {"peer": ..., "flow": ..., "median_ms": ...}.
'use strict';

const fs = require('fs');
const path = require('path');
const util = require('util');
const cheerio = require('cheerio');

const PEER = 'node-cheerio';
const AD_RE = /请收藏本站.*?m\.example\.com/g;

function textOf($, scope, selector) {
  return scope.find(selector).first().text().trim();
}

function attrOf(scope, selector, name) {
  const value = scope.find(selector).first().attr(name);
  return value === undefined ? 'null' : value;
}

function flowSearch(page) {
  const $ = cheerio.load(page);
  const books = [];
  $('div.book').each((_, el) => {
    const b = $(el);
    books.push({
      name: textOf($, b, 'h3.name a'),
      author: textOf($, b, '.author'),
      kind: textOf($, b, '.kind'),
      intro: textOf($, b, '.intro'),
      lastChapter: textOf($, b, '.latest a'),
      wordCount: textOf($, b, '.words'),
      bookUrl: attrOf(b, 'h3.name a', 'href'),
      coverUrl: attrOf(b, 'img.cover', 'src'),
    });
  });
  return books;
}

function flowToc(page) {
  const $ = cheerio.load(page);
  const chapters = [];
  $('#list dd a').each((_, el) => {
    const a = $(el);
    const url = a.attr('href');
    chapters.push({ name: a.text().trim(), url: url === undefined ? 'null' : url });
  });
  return chapters;
}

// The element's text with <br> as a line break, scripts and styles left out.
function contentText($, node) {
  let out = '';
  for (const child of node.children) {
    if (child.type === 'text') {
      out += child.data;
    } else if (child.type === 'tag') {
      if (child.name === 'br') out += '\n';
      else if (child.name === 'p') out += $(child).text() + '\n';
      else out += $(child).text();
    }
    // 'script', 'style', comments and directives add nothing.
  }
  return out;
}

// The first element, in document order, whose own text (its direct text
// children) holds the needle.
function firstWithOwnText(root, needle) {
  const stack = [root];
  while (stack.length) {
    const node = stack.pop();
    if (node.type === 'tag' || node.type === 'script' || node.type === 'style') {
      let own = '';
      for (const child of node.children) if (child.type === 'text') own += child.data;
      if (own.includes(needle)) return node;
    }
    const children = node.children || [];
    for (let i = children.length - 1; i >= 0; i--) stack.push(children[i]);
  }
  return null;
}

// The chapter page as the novel side reads it: the content text without ads,
// and the link to the chapter's next page.
function flowChapter(page) {
  const $ = cheerio.load(page);
  const content = $('#content').get(0);
  const text = content ? contentText($, content).replace(AD_RE, '') : '';
  const next = firstWithOwnText($.root().get(0), '下一页');
  const href = next ? $(next).attr('href') : undefined;
  return { text, next: href === undefined ? 'null' : href };
}

const FLOWS = [
  ['search', 'search.html', flowSearch],
  ['toc', 'toc.html', flowToc],
  ['chapter', 'chapter.html', flowChapter],
];

function describeDifference(expected, got) {
  if (Array.isArray(expected) && Array.isArray(got)) {
    if (expected.length !== got.length) return `expected ${expected.length} items, got ${got.length}`;
    for (let i = 0; i < expected.length; i++) {
      if (!util.isDeepStrictEqual(expected[i], got[i])) {
        return `item ${i}: expected ${JSON.stringify(expected[i])}, got ${JSON.stringify(got[i])}`;
      }
    }
  }
  if (typeof expected === 'string' && typeof got === 'string') {
    let i = 0;
    while (i < expected.length && i < got.length && expected[i] === got[i]) i++;
    const lo = Math.max(0, i - 20);
    return `first difference at character ${i}: expected ${JSON.stringify(expected.slice(lo, i + 20))}, ` +
      `got ${JSON.stringify(got.slice(lo, i + 20))} (lengths ${expected.length} and ${got.length})`;
  }
  return `expected ${JSON.stringify(expected)}, got ${JSON.stringify(got)}`;
}

function measure(fn, page, minTimeMs, minIters) {
  // Warm-up: at least 3 runs and a tenth of the measuring time.
  const warmUntil = process.hrtime.bigint() + BigInt(Math.round(minTimeMs * 1e5));
  for (let i = 0; i < 3 || process.hrtime.bigint() < warmUntil; i++) fn(page);
  const samples = [];
  const start = process.hrtime.bigint();
  const elapsedMs = () => Number(process.hrtime.bigint() - start) / 1e6;
  while (samples.length < minIters || (elapsedMs() < minTimeMs && samples.length < 100000)) {
    const t0 = process.hrtime.bigint();
    fn(page);
    samples.push(Number(process.hrtime.bigint() - t0) / 1e6);
  }
  samples.sort((a, b) => a - b);
  const n = samples.length;
  return n % 2 ? samples[(n - 1) / 2] : (samples[n / 2 - 1] + samples[n / 2]) / 2;
}

function parseArgs(argv) {
  const opts = { corpus: null, minTime: 2.0, minIters: 20 };
  for (let i = 0; i < argv.length; i++) {
    const a = argv[i];
    if (a === '--min-time') opts.minTime = Number(argv[++i]);
    else if (a === '--min-iters') opts.minIters = parseInt(argv[++i], 10);
    else if (!a.startsWith('-') && opts.corpus === null) opts.corpus = a;
    else throw new Error(`unknown argument: ${a}`);
  }
  if (!opts.corpus || !(opts.minTime >= 0) || !(opts.minIters > 0)) {
    throw new Error('usage: node peer.js CORPUS_DIR [--min-time SECONDS] [--min-iters N]');
  }
  return opts;
}

function main() {
  let opts;
  try {
    opts = parseArgs(process.argv.slice(2));
  } catch (e) {
    process.stderr.write(`${e.message}\n`);
    return 2;
  }
  const expected = JSON.parse(fs.readFileSync(path.join(opts.corpus, 'expected.json'), 'utf8'));
  const pages = {};
  for (const [flow, file, fn] of FLOWS) {
    pages[flow] = fs.readFileSync(path.join(opts.corpus, file), 'utf8');
    const got = fn(pages[flow]);
    if (!util.isDeepStrictEqual(got, expected[flow])) {
      process.stderr.write(`${PEER}: flow ${flow} extracted wrong data: ${describeDifference(expected[flow], got)}\n`);
      return 1;
    }
  }
  for (const [flow, , fn] of FLOWS) {
    const median = measure(fn, pages[flow], opts.minTime * 1000, opts.minIters);
    process.stdout.write(JSON.stringify({ peer: PEER, flow, median_ms: Math.round(median * 1e4) / 1e4 }) + '\n');
  }
  return 0;
}

process.exitCode = main();
