#pragma once
// The sidebar's handheld page: the devices on the local network that run the companion application,
// found while the pane lives. Choosing one (double click, Return or the open button) pushes the device
// pane of the generation its service name advertises, with the service under the pane attribute
// "NSNetService". A service whose name has no "§§§" parts is listed by its plain name and opens
// nothing; a generation other than 1 or 2 opens nothing either.

#include "app/panes/BaseFunctionPaneController.h"
#include "handheld/WayfarerNetService.h"

#include <QList>
#include <QUrl>

#include <functional>
#include <memory>

class AquaSelectionInfoTableView;
class QPushButton;
class QStandardItemModel;
class WayfarerServiceBrowser;

class WayfarerPane final : public BaseFunctionPaneController {
    Q_OBJECT
public:
    explicit WayfarerPane(std::shared_ptr<FunctionPaneDescription> description);
    ~WayfarerPane() override;

    static QString displayNameWithDescription(const FunctionPaneDescription &description);
    static QImage displayIconWithDescription(const FunctionPaneDescription &description);
    QString nibName() const override { return QStringLiteral("WayfarerPane.nib"); }
    int pathPaneBackgroundMode() const override { return 6; }
    void populateBottomButtonBar(ButtonBar *) override {}
    void nibDidLoad() override;

    void selectDevice();
    void openProductPage();
    // Where openProductPage sends the address; an empty function: the desktop's browser.
    static void setUrlOpener(std::function<void(const QUrl &)> opener);

    AquaSelectionInfoTableView *deviceTableView() const { return m_deviceTableView; }
    const QList<WayfarerNetServicePtr> &devices() const { return m_devices; }

protected:
    QWidget *buildInterface(const QString &nibName) override;

private:
    void deviceFound(const WayfarerNetServicePtr &service);
    void deviceRemoved(const WayfarerNetServicePtr &service);

    std::unique_ptr<WayfarerServiceBrowser> m_serviceBrowser;
    QList<WayfarerNetServicePtr> m_devices; // the rows, in order of discovery
    QStandardItemModel *m_model = nullptr;
    AquaSelectionInfoTableView *m_deviceTableView = nullptr;
    QWidget *m_indicator = nullptr;
    QPushButton *m_openButton = nullptr;
};
