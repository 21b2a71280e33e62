// Benchmark peer: the three page flows with goquery, cascadia and x/net/html.
//
// Usage: gleanor-peer-go CORPUS_DIR [-min-time SECONDS] [-min-iters N]
//
// Checks every flow's result against expected.json once (exits 1 on any
// difference), then times each flow (parse from the in-memory page bytes plus
// extraction) and prints one JSON line per flow:
// {"peer": ..., "flow": ..., "median_ms": ...}.
package main

import (
	"bytes"
	"encoding/json"
	"flag"
	"fmt"
	"math"
	"os"
	"path/filepath"
	"reflect"
	"regexp"
	"sort"
	"strings"
	"time"

	"github.com/PuerkitoBio/goquery"
	"github.com/andybalholm/cascadia"
	"golang.org/x/net/html"
)

const peerName = "go-goquery"

// Selectors are compiled once and used through goquery's matcher API.
var (
	selBook    = cascadia.MustCompile("div.book")
	selName    = cascadia.MustCompile("h3.name a")
	selAuthor  = cascadia.MustCompile(".author")
	selKind    = cascadia.MustCompile(".kind")
	selIntro   = cascadia.MustCompile(".intro")
	selLatest  = cascadia.MustCompile(".latest a")
	selWords   = cascadia.MustCompile(".words")
	selCover   = cascadia.MustCompile("img.cover")
	selToc     = cascadia.MustCompile("#list dd a")
	selContent = cascadia.MustCompile("#content")
	selNext    = cascadia.MustCompile(`:containsOwn("下一页")`)
	adPattern  = regexp.MustCompile(`请收藏本站.*?m\.example\.com`)
)

type book struct {
	Name        string `json:"name"`
	Author      string `json:"author"`
	Kind        string `json:"kind"`
	Intro       string `json:"intro"`
	LastChapter string `json:"lastChapter"`
	WordCount   string `json:"wordCount"`
	BookURL     string `json:"bookUrl"`
	CoverURL    string `json:"coverUrl"`
}

type chapter struct {
	Name string `json:"name"`
	URL  string `json:"url"`
}

type chapterPage struct {
	Text string `json:"text"`
	Next string `json:"next"`
}

type expectedData struct {
	Search  []book      `json:"search"`
	Toc     []chapter   `json:"toc"`
	Chapter chapterPage `json:"chapter"`
}

func parse(data []byte) *goquery.Document {
	doc, err := goquery.NewDocumentFromReader(bytes.NewReader(data))
	if err != nil {
		fail("parse: %v", err)
	}
	return doc
}

func textOf(s *goquery.Selection, m cascadia.Selector) string {
	return strings.TrimSpace(s.FindMatcher(m).First().Text())
}

func attrOf(s *goquery.Selection, m cascadia.Selector, name string) string {
	if v, ok := s.FindMatcher(m).First().Attr(name); ok {
		return v
	}
	return "null"
}

func flowSearch(data []byte) []book {
	doc := parse(data)
	var books []book
	doc.FindMatcher(selBook).Each(func(_ int, s *goquery.Selection) {
		books = append(books, book{
			Name:        textOf(s, selName),
			Author:      textOf(s, selAuthor),
			Kind:        textOf(s, selKind),
			Intro:       textOf(s, selIntro),
			LastChapter: textOf(s, selLatest),
			WordCount:   textOf(s, selWords),
			BookURL:     attrOf(s, selName, "href"),
			CoverURL:    attrOf(s, selCover, "src"),
		})
	})
	return books
}

func flowToc(data []byte) []chapter {
	doc := parse(data)
	links := doc.FindMatcher(selToc)
	chapters := make([]chapter, 0, links.Length())
	links.Each(func(_ int, s *goquery.Selection) {
		url, ok := s.Attr("href")
		if !ok {
			url = "null"
		}
		chapters = append(chapters, chapter{Name: strings.TrimSpace(s.Text()), URL: url})
	})
	return chapters
}

func appendText(b *strings.Builder, n *html.Node) {
	if n.Type == html.TextNode {
		b.WriteString(n.Data)
		return
	}
	for c := n.FirstChild; c != nil; c = c.NextSibling {
		appendText(b, c)
	}
}

// contentText is the element's text with <br> as a line break and scripts and
// styles left out.
func contentText(n *html.Node) string {
	var b strings.Builder
	for c := n.FirstChild; c != nil; c = c.NextSibling {
		switch c.Type {
		case html.TextNode:
			b.WriteString(c.Data)
		case html.ElementNode:
			switch c.Data {
			case "br":
				b.WriteByte('\n')
			case "script", "style":
			case "p":
				appendText(&b, c)
				b.WriteByte('\n')
			default:
				appendText(&b, c)
			}
		}
	}
	return b.String()
}

// flowChapter reads a chapter page the way the novel side does: the text of
// the content block without the site's ads, and the link to the chapter's next
// page (the first element whose own text holds "下一页").
func flowChapter(data []byte) chapterPage {
	doc := parse(data)
	var page chapterPage
	if content := doc.FindMatcher(selContent).First(); content.Length() > 0 {
		page.Text = adPattern.ReplaceAllString(contentText(content.Nodes[0]), "")
	}
	page.Next = "null"
	if v, ok := doc.FindMatcher(selNext).First().Attr("href"); ok {
		page.Next = v
	}
	return page
}

func fail(format string, args ...interface{}) {
	fmt.Fprintf(os.Stderr, peerName+": "+format+"\n", args...)
	os.Exit(1)
}

func check(flow string, expected, got interface{}) {
	if reflect.DeepEqual(expected, got) {
		return
	}
	ev, gv := reflect.ValueOf(expected), reflect.ValueOf(got)
	if ev.Kind() == reflect.Slice {
		if ev.Len() != gv.Len() {
			fail("flow %s extracted wrong data: expected %d items, got %d", flow, ev.Len(), gv.Len())
		}
		for i := 0; i < ev.Len(); i++ {
			if !reflect.DeepEqual(ev.Index(i).Interface(), gv.Index(i).Interface()) {
				fail("flow %s extracted wrong data: item %d: expected %+v, got %+v", flow, i,
					ev.Index(i).Interface(), gv.Index(i).Interface())
			}
		}
	}
	e, g := []rune(fmt.Sprint(expected)), []rune(fmt.Sprint(got))
	i := 0
	for i < len(e) && i < len(g) && e[i] == g[i] {
		i++
	}
	lo := i - 20
	if lo < 0 {
		lo = 0
	}
	hi := func(s []rune) []rune {
		if i+20 < len(s) {
			return s[lo : i+20]
		}
		return s[lo:]
	}
	fail("flow %s extracted wrong data: first difference at character %d: expected %q, got %q (lengths %d and %d)",
		flow, i, string(hi(e)), string(hi(g)), len(e), len(g))
}

func measure(fn func(), minTime time.Duration, minIters int) float64 {
	// Warm-up: at least 3 runs and a tenth of the measuring time.
	warmUntil := time.Now().Add(minTime / 10)
	for i := 0; i < 3 || time.Now().Before(warmUntil); i++ {
		fn()
	}
	var samples []float64
	start := time.Now()
	for len(samples) < minIters || (time.Since(start) < minTime && len(samples) < 100000) {
		t0 := time.Now()
		fn()
		samples = append(samples, float64(time.Since(t0).Nanoseconds())/1e6)
	}
	sort.Float64s(samples)
	n := len(samples)
	if n%2 == 1 {
		return samples[n/2]
	}
	return (samples[n/2-1] + samples[n/2]) / 2
}

func readFile(dir, name string) []byte {
	data, err := os.ReadFile(filepath.Join(dir, name))
	if err != nil {
		fail("%v", err)
	}
	return data
}

func main() {
	minTime := flag.Float64("min-time", 2.0, "minimum measuring time per flow in seconds")
	minIters := flag.Int("min-iters", 20, "minimum number of timed iterations per flow")
	flag.Usage = func() {
		fmt.Fprintln(os.Stderr, "usage: gleanor-peer-go [-min-time S] [-min-iters N] CORPUS_DIR")
	}
	// Accept the corpus folder before or after the options.
	args := os.Args[1:]
	var corpus string
	if len(args) > 0 && !strings.HasPrefix(args[0], "-") {
		corpus, args = args[0], args[1:]
	}
	if err := flag.CommandLine.Parse(args); err != nil {
		os.Exit(2)
	}
	if corpus == "" && flag.NArg() == 1 {
		corpus = flag.Arg(0)
	}
	if corpus == "" {
		flag.Usage()
		os.Exit(2)
	}

	var expected expectedData
	if err := json.Unmarshal(readFile(corpus, "expected.json"), &expected); err != nil {
		fail("expected.json: %v", err)
	}
	search := readFile(corpus, "search.html")
	toc := readFile(corpus, "toc.html")
	chap := readFile(corpus, "chapter.html")

	check("search", expected.Search, flowSearch(search))
	check("toc", expected.Toc, flowToc(toc))
	check("chapter", expected.Chapter, flowChapter(chap))

	d := time.Duration(*minTime * float64(time.Second))
	flows := []struct {
		name string
		run  func()
	}{
		{"search", func() { flowSearch(search) }},
		{"toc", func() { flowToc(toc) }},
		{"chapter", func() { flowChapter(chap) }},
	}
	enc := json.NewEncoder(os.Stdout)
	for _, f := range flows {
		median := measure(f.run, d, *minIters)
		line := struct {
			Peer     string  `json:"peer"`
			Flow     string  `json:"flow"`
			MedianMs float64 `json:"median_ms"`
		}{peerName, f.name, math.Round(median*1e4) / 1e4}
		if err := enc.Encode(line); err != nil {
			fail("%v", err)
		}
	}
}
