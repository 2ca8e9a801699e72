/*
 * Runs each request as one QtKeychain job that reports through its finished signal and then
 * deletes itself. newJob() gives all three calls the same settings. The handler is moved into the
 * lambda connected to the job, so it lives as long as the connection does.
 */
#include "platform/credentials/CredentialStore.h"

#include <qt6keychain/keychain.h>

using namespace Qt::StringLiterals;

namespace CredentialStore {

namespace {

template <typename Job> Job *newJob(const QString &service, const QString &account)
{
    auto *job = new Job(service);
    // Nobody owns the job after start(): it frees itself once it has finished, so the pointer must
    // not be kept.
    job->setAutoDelete(true);
    job->setInsecureFallback(false);
    job->setKey(account);
    return job;
}

Result<void> resultOf(const QKeychain::Job *job)
{
    if (job->error() == QKeychain::NoError)
        return success();
    return Error{job->errorString()};
}

} // namespace

void readPassword(const QString &service, const QString &account,
                  std::function<void(const std::optional<QString> &password)> done)
{
    auto *job = newJob<QKeychain::ReadPasswordJob>(service, account);
    QObject::connect(job, &QKeychain::Job::finished, job, [done = std::move(done)](QKeychain::Job *finished) {
        if (!done)
            return;
        // The cast holds because this lambda is connected only to the ReadPasswordJob made above.
        const auto *read = static_cast<QKeychain::ReadPasswordJob *>(finished);
        // Every error becomes nullopt, so the handler cannot tell a missing entry from a store
        // that does not answer.
        if (read->error() == QKeychain::NoError)
            done(read->textData());
        else
            done(std::nullopt);
    });
    job->start();
}

void writePassword(const QString &service, const QString &account, const QString &password,
                   std::function<void(const Result<void> &result)> done)
{
    auto *job = newJob<QKeychain::WritePasswordJob>(service, account);
    job->setTextData(password);
    QObject::connect(job, &QKeychain::Job::finished, job, [done = std::move(done)](QKeychain::Job *finished) {
        if (done)
            done(resultOf(finished));
    });
    job->start();
}

void deletePassword(const QString &service, const QString &account,
                    std::function<void(const Result<void> &result)> done)
{
    auto *job = newJob<QKeychain::DeletePasswordJob>(service, account);
    QObject::connect(job, &QKeychain::Job::finished, job, [done = std::move(done)](QKeychain::Job *finished) {
        if (!done)
            return;
        if (finished->error() == QKeychain::EntryNotFound)
            done(success());
        else
            done(resultOf(finished));
    });
    job->start();
}

} // namespace CredentialStore
