#pragma once
// Passwords in the desktop's secret store (the Secret Service through QtKeychain), by service and
// account name: never in the user settings, a file or a log. There is no fallback to a file: when
// no secret store answers, reading finds nothing and writing fails with a message.
//
// Every call is asynchronous: its handler runs later on the calling thread's event loop (main
// thread). A handler may be empty.

#include "platform/foundation/Result.h"

#include <QString>

#include <functional>
#include <optional>

namespace CredentialStore {

// The password stored for the account, or nothing when there is none (or no store answers).
void readPassword(const QString &service, const QString &account,
                  std::function<void(const std::optional<QString> &password)> done);
// Stores (or replaces) the account's password.
void writePassword(const QString &service, const QString &account, const QString &password,
                   std::function<void(const Result<void> &result)> done = {});
// Removes the account's password; removing one that is not there succeeds.
void deletePassword(const QString &service, const QString &account,
                    std::function<void(const Result<void> &result)> done = {});

} // namespace CredentialStore
