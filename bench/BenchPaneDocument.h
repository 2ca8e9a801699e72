#pragma once
// The document a pane benchmark shows its panes for: only its object context.

#include "app/panes/PaneDocument.h"

#include <QString>

namespace bench {

class BenchPaneDocument final : public PaneDocument {
public:
    explicit BenchPaneDocument(ObjectContext *context) : m_context(context) {}
    ObjectContext *managedObjectContext() const override { return m_context; }
    QString displayName() const override { return QStringLiteral("Bench"); }
    void newPathPaneDeferedWindowForFunctionPaneDescription(
        const std::shared_ptr<FunctionPaneDescription> &) override
    {
    }

private:
    ObjectContext *m_context;
};

} // namespace bench
