// Book sources: the import of a user's JSON (one source or a list, with the
// compatibility filter), and the stored row read back with its rules.
#include "FuzzSupport.h"

#include "novels/importer/BookSourceImporter.h"
#include "novels/records/BookSource.h"
#include "novels/core/NovelError.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    using namespace yj::novels;
    const yj::fuzz::Input in(data, size, 1);
    try {
        if (in.selector % 2 == 0) {
            // One importer for every input, as in the application (it starts
            // each parse with an empty log): a fresh one per input would stay
            // reachable and make every run a leak check.
            for (BookSourceBean &source : BookSourceImporter::instance().parseBookSourceJson(in.text(0))) {
                (void)source.toString();
                source.encodeRulesForSearch();
                source.decodeRulesAfterSearch();
            }
        } else {
            Json row = Json::parse(in.bytes(0).cbegin(), in.bytes(0).cend(), nullptr, false);
            if (!row.is_object())
                return 0;
            Json copy = row;
            (void)checkSourceCompatibility(copy);
            const BookSourceBean source = BookSourceBean::fromMap(row);
            try { (void)searchRulesOf(source).toString(); } catch (const NovelError &) {}
            try { (void)bookInfoRulesOf(source).toString(); } catch (const NovelError &) {}
            try { (void)tocRulesOf(source).toString(); } catch (const NovelError &) {}
            try { (void)contentRulesOf(source).toString(); } catch (const NovelError &) {}
        }
    } catch (const NovelError &) {
        // A refused source: the import reports it.
    }
    return 0;
}
