// The discover readers (categories and videos, JSON or RSS-like XML) and the
// subscription documents.
#include "FuzzSupport.h"
#include "FuzzReply.h"

#include "catalogue/discover/DiscoverReaders.h"
#include "sources/records/SubscriptionDocument.h"
#include "sources/subscriptions/SubscriptionDocuments.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    using namespace yj;
    const fuzz::Input in(data, size, 1);
    const QString text = in.text(0);
    switch (in.selector % 3) {
    case 0:
        for (const auto &category : discover::readCategories(text)) {
            (void)discover::isTopLevel(category);
            (void)discover::idText(category.contains("id") ? category["id"] : nlohmann::ordered_json());
        }
        break;
    case 1:
        (void)discover::readVideos(text);
        break;
    case 2: {
        // A subscription document as the loop reads a reply, then as a
        // document (and written back, as publishing does).
        const nlohmann::ordered_json value = readSubscriptionDocument(fuzz::replyOf(in.bytes(0), in.selector & 0x80));
        if (const auto doc = SubscriptionDocument::fromJson(value))
            (void)doc->toJson();
        if (const auto doc = SubscriptionDocument::parse(text))
            (void)doc->toJson();
        break;
    }
    }
    return 0;
}
