#pragma once
// The citations box of the editors: the source citations of the object the pane provides
// (SourceObjectProtocol), read through its relationship, with the cited source's title, the page
// and the certainty (chosen from the four levels in the list). The user cites an existing source
// through the source picker, creates and cites a new source, removes the first selected citation
// (never the source) and opens the cited source in its editor.

#include "editing/subviews/RelationshipListSubView.h"

#include <QPointer>

class SourceContainer;
class SourceSelectionWidget;

class SharedSubView_Source final : public RelationshipListSubView {
    Q_OBJECT
public:
    SharedSubView_Source();
    ~SharedSubView_Source() override;

    static QString subViewDisplayName();
    QString nibName() const override { return QStringLiteral("SharedSubView_Source.nib"); }
    QVariant defaultValueForKey(const QString &key) const override;
    void populateBottomButtonBar() override;
    ManagedObject *ownerObject() const override;

    SourceContainer *sourceContainer() const;
    ButtonBarButton *selectSourceButton() const { return m_selectSourceButton; }
    // The picker, nullptr before its first use.
    SourceSelectionWidget *sourceSelectionWidget() const { return m_sourceSelectionWidget; }

    void selectSource();
    void selectSourceDidEnd();
    void addSource();
    void removeSource();
    void editSource();
    QMenu *menuForSelectedObjects(const QList<ManagedObject *> &selected) override;

protected:
    ListSetup listSetup() const override;
    QWidget *buildContentView(const QString &nibName) override;
    void editSelected() override { editSource(); }

private:
    QPointer<ButtonBarButton> m_selectSourceButton;
    SourceSelectionWidget *m_sourceSelectionWidget = nullptr; // a child of the sub view
};
