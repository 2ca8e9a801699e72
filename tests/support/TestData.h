#pragma once
// Paths of the committed sample files in tests/data.

#include <QString>

namespace TestData {

// tests/data, from ARBORLY_TEST_DATA (set by ctest) or the source tree.
QString directory();
QString path(const QString &relative);

} // namespace TestData
