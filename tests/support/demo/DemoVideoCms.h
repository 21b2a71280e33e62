#pragma once

// The demo's video-CMS "provide" API. Each site is a catalogue file
// cms/SITE/videos.json in the content folders: {"class": [{type_id, type_pid,
// type_name}], "list": [video objects with the CMS's own keys, vod_play_from
// and vod_play_url included]}. Addresses:
//
//   /cms/SITE/api.php/provide/vod/         JSON, sent as text/html like many CMSes
//   /cms/SITE/api.php/provide/vod/at/xml/  the RSS XML form
//
// Query: ac=list (brief items plus the category list) or ac=detail (full
// items); wd (part of the title, any case), ids (comma-separated ids), t
// (category id) and pg (page of 20) filter and page the items. SITE is
// letters, digits, "_" or "-"; anything else is 404.

#include "fake/LoopbackFake.h"

namespace yj::demo {

class DemoSite;

test::FakeResponse answerVideoCms(const DemoSite &site, const test::RecordedRequest &request);

} // namespace yj::demo
