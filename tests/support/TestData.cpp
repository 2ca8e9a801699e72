/*
 * Joins relative names onto a sample folder that is looked up anew on each call, environment
 * variable first.
 */
#include "tests/support/TestData.h"

namespace TestData {

QString directory()
{
    const QString fromEnv = qEnvironmentVariable("ARBORLY_TEST_DATA");
    return fromEnv.isEmpty() ? QStringLiteral(ARBORLY_TEST_DATA_DIR) : fromEnv;
}

QString path(const QString &relative)
{
    return directory() + u'/' + relative;
}

} // namespace TestData
