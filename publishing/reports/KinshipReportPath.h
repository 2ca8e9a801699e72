#pragma once
// A relationship path from the start person: steps such as "+M" (to the father), "<F;HALF" (to a
// half sister), ">M" (to a partner) or "-F;ADOPTED" (to an adopted daughter), in order. Its string
// form joins them with "/"; its generalised form writes the M and F of every step but the last as
// P, so that "+M/+F/<M" and "+F/+M/<M" are both "+P/+P/<M". Both forms are made on first request
// and kept until the steps change.

#include <QString>
#include <QStringList>

class KinshipReportPath final {
public:
    KinshipReportPath() = default;
    explicit KinshipReportPath(QStringList components);

    void addComponent(const QString &component);
    void setComponents(const QStringList &components);
    const QStringList &components() const { return m_components; }
    qsizetype length() const { return m_components.size(); }

    // A copy with the step appended; this path is unchanged.
    KinshipReportPath pathByAddingComponent(const QString &component) const;

    const QString &pathAsString() const;
    const QString &pathAsStringReplacingAllMaleFemaleIdentifiersExceptLastOne() const;

private:
    void dropCachedStrings();

    QStringList m_components;
    mutable QString m_cachedPathAsString;
    mutable QString m_cachedGeneralisedPath;
    mutable bool m_hasCachedStrings = false;
};
