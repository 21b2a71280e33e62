#pragma once

#include <QByteArray>
#include <QString>
#include <QtGlobal>

namespace yj {

// The two files of the Documents folder that the host touches: the marker it
// writes at every launch past the first, and the ad-free expiry it only reads.
class HostFiles {
public:
    // The marker file "native_marker.txt" in the Documents folder.
    static QString markerFile();
    // The ad-free expiry: the JSON-file store's file of key "viptime", whole
    // seconds since 1970 as decimal text, kept by the account side.
    static QString adFreeUntilFile();

    // Writes "good" to the marker file atomically; false when it failed.
    static bool writeMarker();

    // True while the stored expiry lies in the future.
    static bool adFreeInForce(qint64 nowSeconds);

    // The leading integer of the text: optional blanks, an optional sign and
    // digits; anything else after it is ignored. A text that does not start
    // with a number gives 0; values beyond 64 bits saturate.
    static qint64 leadingInteger(const QByteArray &text);

    // The rule on the file's content: an empty text gives false; otherwise
    // its leading integer must be greater than the current whole second.
    static bool adFreeFor(const QByteArray &text, qint64 nowSeconds);
};

} // namespace yj
