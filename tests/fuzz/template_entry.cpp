// The address templates of book sources with their expressions, filled as a
// search ({page, key}) or a table-of-contents address ({baseUrl}) is.
#include "FuzzSupport.h"

#include "novels/core/NovelError.h"
#include "novels/requests/UrlTemplate.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    using namespace yj::novels;
    const yj::fuzz::Input in(data, size, 1);
    UrlTemplateFiller filler;
    if (in.selector % 2 == 0) {
        filler.variables.insert(QStringLiteral("page"), qint64(in.selector >> 1));
        filler.variables.insert(QStringLiteral("key"), QStringLiteral("斗破苍穹"));
    } else {
        filler.variables.insert(QStringLiteral("baseUrl"), QStringLiteral("https://example.com/book/1/"));
    }
    try {
        (void)fillUrlTemplate(filler, in.text(0));
    } catch (const NovelError &) {
    }
    return 0;
}
