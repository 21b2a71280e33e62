#pragma once

// Error reporting of failed requests: each failure of the request helpers is
// posted to the operator's error-report endpoint (FrameSettings::errorReportUrl)
// as the JSON object {"url", "error", "time"}, in that order.

#include <QCoroTask>
#include <QString>
#include <chrono>
#include <nlohmann/json.hpp>

namespace yj {

// Posts the report with 5 s connect and receive time-outs and waits for the
// answer. Does nothing for a failure of the endpoint itself (so a failing
// endpoint cannot loop), nor when the endpoint setting is empty (reporting
// off). Every failure of the report is swallowed.
QCoro::Task<void> reportError(const QString &description, const QString &url);

// The report's JSON: url (user info removed), error, time.
nlohmann::ordered_json buildErrorReport(const QString &description, const QString &url,
                                        std::chrono::system_clock::time_point when);

// Local time without a zone: "yyyy-MM-ddTHH:mm:ss.mmm", followed by three
// more digits of microseconds when those are not all zero.
QString formatReportTime(std::chrono::system_clock::time_point when);

// The address with any "user:password@" removed; other text unchanged.
QString addressWithoutUserInfo(const QString &url);

} // namespace yj
