// The loop over the subscription documents that the search and the home
// both build their source lists from.
#include "SourcesFixture.h"

#include "sources/UserAgents.h"
#include "sources/subscriptions/SubscriptionDocuments.h"

using namespace yj;
using namespace yj::test;
using json = nlohmann::ordered_json;

namespace {

using SubscriptionDocumentsTest = SourcesFixture;

TEST_F(SubscriptionDocumentsTest, EachReplyFormInOrderAndAFailedOneLeftOut)
{
    // The two JSON bodies arrive parsed, even the one sent as plain text, while the HTML page
    // arrives as a JSON string.
    fake.route("/declared.json", FakeResponse::json(R"({"apiyuan":[1]})"));
    fake.route("/text.json", FakeResponse::text(R"([{"a":1}])"));
    fake.route("/page.html", FakeResponse::html("<html>维护中</html>"));
    fake.route("/gone.json", FakeResponse::status(404));
    const QStringList urls{fake.url("/declared.json"), fake.url("/gone.json"), fake.url("/text.json"),
                           fake.url("/page.html")};
    int asked = 0;
    // ++asked > 0 is true on each call, so this callback counts replies and never stops the loop.
    const auto documents = await(fetchSubscriptionDocuments(urls, 3, [&] { return ++asked > 0; }));
    ASSERT_TRUE(documents);
    // Four addresses give three documents: the 404 is dropped and the others keep their order.
    const std::vector<json> expected{json::parse(R"({"apiyuan":[1]})"), json::parse(R"([{"a":1}])"),
                                     json("<html>维护中</html>")};
    EXPECT_EQ(*documents, expected);
    EXPECT_EQ(asked, 4); // after every reply, the failed one included
    for (const auto &r : fake.requests()) {
        if (r.path() != "/error.php") {
            EXPECT_EQ(r.header("User-Agent"), QByteArray(androidWebViewUserAgent)) << r.target.toStdString();
        }
    }
}

TEST_F(SubscriptionDocumentsTest, StopsAtTheFirstReplyNoLongerWanted)
{
    fake.route("/one.json", FakeResponse::text("{}"));
    fake.route("/two.json", FakeResponse::text("{}"));
    // Refusing after the first reply leaves no result at all, not even the document already
    // fetched, and the second address is not requested.
    const auto documents = await(
        fetchSubscriptionDocuments({fake.url("/one.json"), fake.url("/two.json")}, 3, [] { return false; }));
    EXPECT_FALSE(documents);
    EXPECT_TRUE(fake.requestsTo("/two.json").isEmpty());
    // Without addresses no reply can be refused, so the result is an empty list and not a missing
    // one.
    EXPECT_EQ(await(fetchSubscriptionDocuments({}, 3, [] { return false; })), std::vector<json>{});
}

} // namespace
