#pragma once
// What the update client tells its client (the application controller). Each operation is
// optional: an empty function is one the client does not answer. All are called on the main thread.

#include <functional>

struct VXAutoUpdateClient {
    // 1 a newer build exists, 0 none, -1 the reply carried no update information.
    std::function<void(int result)> updateResult;
    // A check whose request was sent has ended (called from the event loop, after the check).
    std::function<void()> updateDidEnd;
    // Synchronous preparation: the install goes on when it returns.
    std::function<void()> prepareForUpdateInstall;
    // Asynchronous preparation: the client answers later with continueInstall() or
    // cancelInstallByClient() of the update client.
    std::function<void()> prepareForUpdateInstallAsync;
    // The install did not happen.
    std::function<void()> updateInstallFailed;
};
