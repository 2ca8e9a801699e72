#pragma once
// Runs its cleanup when the scope ends, also when a failed assertion ends the test early: global
// state a test changes (a registered class, a setting) must not reach the tests after it.

#include <utility>

template <typename Cleanup> class [[nodiscard]] ScopeGuard final {
public:
    explicit ScopeGuard(Cleanup cleanup) : m_cleanup(std::move(cleanup)) {}
    ~ScopeGuard() { m_cleanup(); }
    ScopeGuard(const ScopeGuard &) = delete;
    ScopeGuard &operator=(const ScopeGuard &) = delete;

private:
    Cleanup m_cleanup;
};
