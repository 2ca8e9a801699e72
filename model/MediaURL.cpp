/*
 * Keeps the link as one string attribute, unparsed, and answers the same fixed image both as the
 * medium's icon and as its object icon.
 */
#include "model/MediaURL.h"

#include "platform/images/Images.h"

namespace {

const QString urlKey = QStringLiteral("url");

} // namespace

QString MediaURL::url() const
{
    return stringForKey(urlKey);
}

void MediaURL::setUrl(const QString &url)
{
    setStoredValue(urlKey, url);
}

QImage MediaURL::icon() const
{
    return Images::imageNamed(QStringLiteral("MediaAddURLIcon.png"));
}

QImage MediaURL::objectIcon() const
{
    return Images::imageNamed(QStringLiteral("MediaAddURLIcon.png"));
}

QString MediaURL::objectDescription() const
{
    return localizedDescription(QStringLiteral("_ObjectDescription_MediaURL"));
}

std::shared_ptr<FunctionPaneDescription> MediaURL::objectEditFunctionPaneDescription() const
{
    return editPaneDescription(QStringLiteral("EditMediaURLPane"));
}

bool MediaURL::isEmpty() const
{
    // An address alone makes the medium non-empty; without one, the base class decides from what
    // it holds.
    if (!url().isEmpty())
        return false;
    return BaseMedia::isEmpty();
}
