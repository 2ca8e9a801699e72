#include "model/PrivacyFilter.h"

#include "model/Person.h"

PrivacyFilter PrivacyFilter::fromDescription(const QVariantMap &description)
{
    return PrivacyFilter(description.value(QStringLiteral("hideLivingPersonDetails")).toInt() != 0);
}

bool PrivacyFilter::isPersonDetailShown(const Person *person) const
{
    return !m_hideLivingPersonDetails || !person || !person->isLiving();
}
