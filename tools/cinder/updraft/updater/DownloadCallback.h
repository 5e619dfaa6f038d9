#pragma once

namespace ZEL {

// What a download reports, from its own thread. The listener must not block: it only
// forwards the report to the thread that shows it.
class DownloadCallback {
public:
    virtual ~DownloadCallback() = default;
    // Percent done, 0 to 100; not a finite number while the total is unknown.
    virtual void OnProgress(double percent) = 0;
    // ok: the transfer ended without error and with a 2xx status. curlResult is libcurl's
    // result code, httpStatus the last response's status (0 when none arrived).
    virtual void OnFinished(bool ok, int curlResult, int httpStatus) = 0;
};

}  // namespace ZEL
