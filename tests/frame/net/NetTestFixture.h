#pragma once

// Shared set-up of the request tests: a site fake for the requests and a
// separate fake for the error-report endpoint, with FrameSettings pointed at
// it and restored afterwards.

#include "AsyncTest.h"
#include "fake/LoopbackFake.h"
#include "frame/core/FrameSettings.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

namespace yj::test {

class NetTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        auto &settings = FrameSettings::instance();
        settings.resetToDefaults();
        settings.setValue(settings_keys::ErrorReportUrl, reports.url("/error.php"));
        reports.route("POST", "/error.php", FakeResponse::text("ok"));
    }
    void TearDown() override { FrameSettings::instance().resetToDefaults(); }

    QList<RecordedRequest> reportPosts() const
    {
        QList<RecordedRequest> posts;
        for (const auto &r : reports.requests())
            if (r.method == "POST")
                posts.append(r);
        return posts;
    }

    // The one report posted so far, parsed (fails the test when there is not
    // exactly one).
    nlohmann::ordered_json onlyReport() const
    {
        const auto posts = reportPosts();
        EXPECT_EQ(posts.size(), 1);
        if (posts.isEmpty())
            return nullptr;
        return nlohmann::ordered_json::parse(posts.first().body.toStdString(), nullptr, false);
    }

    LoopbackFake site;
    LoopbackFake reports;
};

} // namespace yj::test
