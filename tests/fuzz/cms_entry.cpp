// Video-CMS replies: search answers of every API kind (JSON, and the CMS's
// XML), detail answers of every kind, and the splitter of play lists.
#include "FuzzSupport.h"
#include "FuzzReply.h"

#include "catalogue/detail/DetailSplitter.h"
#include "catalogue/search/ApiSearchKind.h"
#include "catalogue/search/SearchJson.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    using namespace yj;
    const fuzz::Input in(data, size, 2);
    switch (in.selector % 3) {
    case 0: {
        // A search reply for a source row (part 0).
        const nlohmann::ordered_json row = fuzz::objectOf(in.bytes(0));
        const ReplyData reply = fuzz::replyOf(in.bytes(1), in.selector & 0x80);
        const SearchReply search =
            reply.isJson ? SearchReply::fromJson(reply.json) : SearchReply::fromText(reply.text);
        const ApiSearchKind kind = classifyApiSearchUrl(search_json::asText(search_json::member(row, "searchurl")));
        (void)parseApiSearchReply(ApiSearchKind((in.selector >> 2) % 4), search, row);
        (void)parseApiSearchReply(kind, search, row);
        break;
    }
    case 1: {
        // A detail answer, read as the detail requests read it.
        const QString address = in.text(0);
        auto answer = nlohmann::ordered_json::parse(in.bytes(1).cbegin(), in.bytes(1).cend(), nullptr, false);
        if (answer.is_discarded() || !answer.is_object())
            break;
        (void)linesFromAnswer(detailKindFor(address), answer);
        (void)linesFromAnswer(DetailKind((in.selector >> 2) % 5), answer);
        break;
    }
    case 2: {
        const QByteArray from = in.bytes(0), urls = in.bytes(1);
        (void)splitPlayGroups(std::string_view(from.constData(), size_t(from.size())),
                              std::string_view(urls.constData(), size_t(urls.size())));
        (void)splitEpisodeGroup(std::string_view(urls.constData(), size_t(urls.size())));
        break;
    }
    }
    return 0;
}
