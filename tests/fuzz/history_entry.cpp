// The watch history a user pastes: read, checked, turned into rows and
// merged with the rows on show.
#include "FuzzSupport.h"

#include "catalogue/records/WatchHistoryTransfer.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    using namespace yj;
    const fuzz::Input in(data, size, 1);
    const WatchImport import = readWatchImport(in.text(0));
    (void)import.message();
    if (import.kind != WatchImport::Ok)
        return 0;
    const bool merge = in.selector & 1;
    if (validateWatchImport(import.list, merge))
        return 0;
    std::vector<nlohmann::ordered_json> rows;
    for (const auto &element : import.list)
        rows.push_back(importedRow(element));
    if (merge)
        rows = mergeWatchRows(rows, import.list);
    (void)exportWatchRecordsText(rows);
    return 0;
}
