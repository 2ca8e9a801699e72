/*
 * Puts the globe view into the pane and links the two through m_host. buildContentView creates the
 * view, gives it the host and then wakes it; from then on the globe's reads and writes of settings
 * go through Host to the current function pane. stopGlobe undoes the link and is called both on
 * removal and from the destructor.
 */
#include "gl/globe/views/MapChartPane_MainView.h"

#include "app/panes/BaseFunctionPaneController.h"
#include "platform/foundation/LocalizedString.h"
#include "platform/foundation/PropertyList.h"

#include <QSizeF>

MapChartPane_MainView::MapChartPane_MainView() = default;

MapChartPane_MainView::~MapChartPane_MainView()
{
    stopGlobe();
}

void MapChartPane_MainView::stopGlobe()
{
    // The globe may outlive this controller in its frame for a moment: it must neither draw nor
    // hear a reply any more, nor call back.
    if (!m_mapChartView)
        return;
    // The context is current while rendering stops. The host goes last, which also ends the view's
    // watch on the document; otherwise the view would keep a pointer to m_host after this object
    // is gone.
    m_mapChartView->makeCurrent();
    m_mapChartView->stopRendering();
    m_mapChartView->doneCurrent();
    m_mapChartView->setHostSubViewController(nullptr);
}

QString MapChartPane_MainView::subViewDisplayName()
{
    return localizedString(QStringLiteral("_MapChartPane_MainViewName"));
}

QVariant MapChartPane_MainView::defaultValueForKey(const QString &key) const
{
    if (key == u"minFrameSize")
        return PropertyList::stringFromSize(QSizeF(300, 300));
    if (key == u"maxFrameSize")
        return PropertyList::stringFromSize(QSizeF(5000, 5000));
    return BaseFunctionPaneContainerSubViewController::defaultValueForKey(key);
}

QWidget *MapChartPane_MainView::buildContentView(const QString &)
{
    auto *view = new MapChartView;
    view->setObjectName(QStringLiteral("mapChartView"));
    // The host must be set before awakeFromNib, which reads the stored rotation, the zoom and the
    // document through it.
    view->setHostSubViewController(&m_host);
    m_mapChartView = view;
    view->awakeFromNib();
    setFirstKeyView(view);
    setLastKeyView(view);
    return view;
}

void MapChartPane_MainView::subViewWillBeRemoved()
{
    stopGlobe();
    BaseFunctionPaneContainerSubViewController::subViewWillBeRemoved();
}

QVariant MapChartPane_MainView::Host::valueForKey(const QString &key) const
{
    // With no pane the globe gets an invalid QVariant, which its number settings read as 0.
    const BaseFunctionPaneController *pane = m_owner.functionPane();
    return pane ? pane->valueForKey(key) : QVariant();
}

void MapChartPane_MainView::Host::setValueForKey(const QVariant &value, const QString &key)
{
    if (BaseFunctionPaneController *pane = m_owner.functionPane())
        pane->setValueForKey(value, key);
}

ObjectContext *MapChartPane_MainView::Host::managedObjectContext() const
{
    return m_owner.managedObjectContext();
}

QObject *MapChartPane_MainView::Host::mapChartPane() const
{
    return m_owner.functionPane();
}
