#pragma once

// The demo's web source and parse interface.
//
// - answerWebSearch: "/web/search?wd=KEYWORD", the web source's search page.
//   It lists the entries of web/titles.json ([{name, href, pic, note}]) whose
//   name holds the keyword (all of them for an empty keyword) as
//   <ul class="result-list"><li><img data-src><h3><a href>name</a></h3>
//   <span class="note">; the episode pages are plain files (web/detail/).
// - answerParse: "/parse/?url=PAGE&token=SIGNATURE", the parse interface.
//   It reads the first <video src="..."> of PAGE, a page of this site, and
//   answers {"code": 200, "msg", "url": the absolute media address}; a page
//   without a video, of another host or missing answers {"code": 404, "msg"}
//   without "url". The token is logged, not checked.

#include "fake/LoopbackFake.h"

namespace yj::demo {

class DemoSite;

test::FakeResponse answerWebSearch(const DemoSite &site, const test::RecordedRequest &request);
test::FakeResponse answerParse(const DemoSite &site, const test::RecordedRequest &request);

} // namespace yj::demo
