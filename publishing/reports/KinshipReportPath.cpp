/*
 * Holds a relationship path as a list of steps and renders it as two slash-joined strings, one
 * exact and one generalised. Both are made together on first request and kept until a step is
 * added or the list is replaced.
 */
#include "publishing/reports/KinshipReportPath.h"

KinshipReportPath::KinshipReportPath(QStringList components) : m_components(std::move(components)) {}

void KinshipReportPath::addComponent(const QString &component)
{
    m_components.append(component);
    dropCachedStrings();
}

void KinshipReportPath::setComponents(const QStringList &components)
{
    m_components = components;
    dropCachedStrings();
}

KinshipReportPath KinshipReportPath::pathByAddingComponent(const QString &component) const
{
    QStringList components;
    components.reserve(m_components.size() + 1);
    components.append(m_components);
    components.append(component);
    return KinshipReportPath(std::move(components));
}

void KinshipReportPath::dropCachedStrings()
{
    // One flag covers both strings, so every change to the steps must come through here.
    // References handed out earlier then read as empty until the next request.
    m_hasCachedStrings = false;
    m_cachedPathAsString.clear();
    m_cachedGeneralisedPath.clear();
}

const QString &KinshipReportPath::pathAsString() const
{
    // Called for its side effect of filling both strings; its result is ignored.
    if (!m_hasCachedStrings)
        pathAsStringReplacingAllMaleFemaleIdentifiersExceptLastOne();
    return m_cachedPathAsString;
}

const QString &KinshipReportPath::pathAsStringReplacingAllMaleFemaleIdentifiersExceptLastOne() const
{
    if (m_hasCachedStrings)
        return m_cachedGeneralisedPath;
    m_cachedPathAsString = m_components.join(u'/');
    m_cachedGeneralisedPath = m_cachedPathAsString;
    // Everything before the last step loses its genders, qualifiers included (";HALF" -> ";HALP").
    const qsizetype lastStep = m_cachedGeneralisedPath.lastIndexOf(u'/');
    // "M/F/M" becomes "P/P/M"; a single step has no slash, so lastStep is -1 and nothing changes.
    for (qsizetype i = 0; i < lastStep; ++i) {
        const QChar c = m_cachedGeneralisedPath.at(i);
        if (c == u'M' || c == u'F')
            m_cachedGeneralisedPath[i] = u'P';
    }
    m_hasCachedStrings = true;
    return m_cachedGeneralisedPath;
}
