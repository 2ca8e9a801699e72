#pragma once
// Reading and clearing the test's own secret store (tests/support/run-with-keyring), waiting for
// its answer.

#include "platform/credentials/CredentialStore.h"
#include "tests/support/WidgetTestHelpers.h"

#include <optional>

namespace SecretStoreTest {

// The stored password; nothing when there is none or no answer came.
inline std::optional<QString> storedPassword(const QString &service, const QString &account)
{
    bool answered = false;
    std::optional<QString> found;
    CredentialStore::readPassword(service, account, [&](const std::optional<QString> &password) {
        found = password;
        answered = true;
    });
    WidgetTest::waitUntil([&] { return answered; }, 20000);
    return found;
}

// Removes the password; false when the store did not answer.
inline bool forget(const QString &service, const QString &account)
{
    bool removed = false;
    CredentialStore::deletePassword(service, account, [&](const Result<void> &) { removed = true; });
    return WidgetTest::waitUntil([&] { return removed; }, 20000);
}

} // namespace SecretStoreTest
