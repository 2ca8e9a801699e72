#pragma once
// A named, two-way conversion of values that interface bindings look up by name. The registry
// owns the transformers; registering a name again replaces (and destroys) the earlier one.
// Main thread only.

#include <QString>
#include <QVariant>

#include <memory>

class ValueTransformer {
public:
    virtual ~ValueTransformer();

    virtual QVariant transformedValue(const QVariant &value) const = 0;
    // Only meaningful when allowsReverseTransformation(); the default answers an invalid QVariant.
    virtual QVariant reverseTransformedValue(const QVariant &value) const;
    // The default is false.
    virtual bool allowsReverseTransformation() const;

    // Registers the transformer under the name; nullptr removes the name.
    static void setValueTransformerForName(std::unique_ptr<ValueTransformer> transformer,
                                           const QString &name);
    // The transformer registered under the name, owned by the registry; nullptr when unknown.
    static ValueTransformer *valueTransformerForName(const QString &name);
};
