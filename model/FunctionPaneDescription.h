#pragma once
// What a pane is made of: the pane class name, the document's object context and the attributes
// the pane reads ("personObject", "topBarHelpString" …). Descriptions are shared, never copied:
// everyone holding one holds the same object through std::shared_ptr, so an attribute written by a
// live pane is there when the pane is made again. The context is not owned.

#include <QString>
#include <QVariantMap>

#include <memory>

class ObjectContext;

class FunctionPaneDescription final {
public:
    FunctionPaneDescription(const QString &functionPaneName, ObjectContext *managedObjectContext);

    static std::shared_ptr<FunctionPaneDescription> create(const QString &functionPaneName,
                                                           ObjectContext *managedObjectContext);

    const QString &functionPaneName() const { return m_functionPaneName; }
    void setFunctionPaneName(const QString &name) { m_functionPaneName = name; }
    ObjectContext *managedObjectContext() const { return m_managedObjectContext; }
    // Objects are held as KeyValueCoding * variants (KeyValueCoding::toVariant).
    QVariantMap &localFunctionPaneAttributes() { return m_localFunctionPaneAttributes; }
    const QVariantMap &localFunctionPaneAttributes() const { return m_localFunctionPaneAttributes; }

private:
    QString m_functionPaneName;
    ObjectContext *m_managedObjectContext = nullptr;
    QVariantMap m_localFunctionPaneAttributes;
};
