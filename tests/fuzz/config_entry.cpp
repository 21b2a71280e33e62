// The remote configuration records (configuration object, update offer,
// parse-interface list, start switch, user-agent rules, line file, version
// texts) and the welfare list with its ISO-8601 reader.
#include "FuzzSupport.h"

#include "frame/config/RemoteConfigRecords.h"
#include "frame/welfare/IsoDateTime.h"
#include "frame/welfare/WelfareItems.h"

#include <QDateTime>

// The first input byte, modulo 4, picks one group of readers, and the rest splits at its first NUL
// into two parts. Part 0 is the main text and part 1 a second argument, empty when there is no
// NUL. Results are dropped: an input counts only for what the readers do with it.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    using namespace yj;
    const fuzz::Input in(data, size, 2);
    const QString text = in.text(0);
    switch (in.selector % 4) {
    case 0: {
        const ordered_json config = decodeJsonText(text);
        if (config.is_discarded())
            break;
        (void)checkRemoteConfig(config);
        (void)readAnnouncement(config);
        const UpdateCheck update = readUpdateInfo(config);
        if (update.offered)
            (void)isNewerVersion(update.info.version, QStringLiteral("3.1.0"));
        break;
    }
    case 1: {
        // Not checked for a discarded value, so the three readers also meet text that failed to
        // parse.
        const ordered_json list = decodeJsonText(text);
        (void)readParseConfigList(list);
        (void)readStartSwitch(list, in.text(1));
        (void)readUserAgentRules(list);
        break;
    }
    // Bytes 02 "1.2" 00 "1.10" compare 1.2 with 1.10.
    case 2: {
        (void)isUsableServiceBase(text);
        (void)isOpenableExternalUrl(text);
        (void)compareVersions(text, in.text(1));
        break;
    }
    case 3: {
        (void)parseIsoDateTime(in.text(1));
        // Parsed from the raw bytes, because fromUtf8 would replace malformed UTF-8 before the
        // parser saw it.
        const auto list = nlohmann::ordered_json::parse(in.bytes(0).cbegin(), in.bytes(0).cend(), nullptr, false);
        if (list.is_discarded())
            break;
        QString error;
        (void)readWelfareItems(list, QDateTime(QDate(2026, 12, 17), QTime(12, 0), Qt::UTC), &error);
        break;
    }
    }
    return 0;
}
