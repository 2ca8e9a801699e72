#pragma once
// The coordinate of the event of an event editor (found through the editor's coordinates
// provider): its degrees, adding an empty coordinate, removing it, looking the place up in the
// coordinates picker (a chosen candidate only is stored, copied to the events of the same place and
// country when the user wants that) and showing it in the globe program.

#include "app/panes/BaseFunctionPaneContainerSubViewController.h"

#include "platform/store/ObjectContext.h"

#include "app/panes/ButtonBarButton.h"
#include <QLabel>
#include <QPointer>

class CoordinatesSelectionWidget;
class Event;
class ObjectContext;

class SharedSubView_Coordinates final : public BaseFunctionPaneContainerSubViewController {
    Q_OBJECT
public:
    SharedSubView_Coordinates();
    ~SharedSubView_Coordinates() override;

    static QString subViewDisplayName();
    QString nibName() const override { return QStringLiteral("SharedSubView_Coordinates.nib"); }
    QVariant defaultValueForKey(const QString &key) const override;
    void populateBottomButtonBar() override;

    // The event of the editor, or nullptr when the editor has none (or it is gone).
    Event *eventObject() const;
    void addCoordinate();
    void removeCoordinate();
    void searchCoordinates();
    void showInGoogleEarth();
    void coordinatesSelectionWidgetDidCommit();

    CoordinatesSelectionWidget *coordinatesSelectionWidget() const { return m_coordinatesSelectionWidget; }
    ButtonBarButton *addButton() const { return m_addButton; }
    ButtonBarButton *removeButton() const { return m_removeButton; }
    ButtonBarButton *searchCoordinatesButton() const { return m_searchCoordinatesButton; }
    ButtonBarButton *showInGoogleEarthButton() const { return m_showInGoogleEarthButton; }
    QLabel *latitudeLabel() const { return m_latitudeLabel; }
    QLabel *longitudeLabel() const { return m_longitudeLabel; }

protected:
    QWidget *buildContentView(const QString &nibName) override;

private:
    void showCoordinate();

    CoordinatesSelectionWidget *m_coordinatesSelectionWidget = nullptr; // a child of the sub view
    QPointer<ButtonBarButton> m_addButton;
    QPointer<ButtonBarButton> m_removeButton;
    QPointer<ButtonBarButton> m_searchCoordinatesButton;
    QPointer<ButtonBarButton> m_showInGoogleEarthButton;
    QPointer<QLabel> m_latitudeLabel;
    QPointer<QLabel> m_longitudeLabel;
    QPointer<ObjectContext> m_observedContext;
    quint64 m_observer = 0;
};
