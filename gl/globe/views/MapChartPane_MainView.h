#pragma once
// The sub view of the "Map" pane that holds the globe: the globe reads the pane's settings and the
// document through it and writes its rotation and zoom back to the pane. Before the sub view goes,
// the globe stops drawing and cancels its place request.

#include "app/panes/BaseFunctionPaneContainerSubViewController.h"
#include "gl/globe/views/MapChartView.h"

#include <QPointer>

class MapChartPane_MainView final : public BaseFunctionPaneContainerSubViewController {
    Q_OBJECT
public:
    MapChartPane_MainView();
    ~MapChartPane_MainView() override;

    static QString subViewDisplayName();
    static bool canClose() { return false; }
    static bool canBeMoved() { return false; }

    QString nibName() const override { return QStringLiteral("MapChartPane_MainView.nib"); }
    QVariant defaultValueForKey(const QString &key) const override;
    void subViewWillBeRemoved() override;

    MapChartView *mapChartView() const { return m_mapChartView; }

protected:
    QWidget *buildContentView(const QString &nibName) override;

private:
    class Host final : public MapChartViewHost {
    public:
        explicit Host(MapChartPane_MainView &owner) : m_owner(owner) {}
        QVariant valueForKey(const QString &key) const override;
        void setValueForKey(const QVariant &value, const QString &key) override;
        ObjectContext *managedObjectContext() const override;
        QObject *mapChartPane() const override;

    private:
        MapChartPane_MainView &m_owner;
    };

    void stopGlobe();

    Host m_host{*this};
    QPointer<MapChartView> m_mapChartView; // belongs to the content
};
