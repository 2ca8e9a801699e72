/*
 * Lists the devices found on the network and opens the pane that fits the chosen one. The service
 * browser reports services coming and going; m_devices and the table's model are kept in step, so
 * that a row number is also an index into m_devices. Selecting a row decides whether the open
 * button is enabled, and opening appends a device pane to the path with the service attached to
 * its description. The table must not be sorted or filtered without changing that lookup.
 */
#include "handheld/views/WayfarerPane.h"

#include "app/panes/PathPaneContainerController.h"
#include "app/ui/AquaSelectionInfoTableView.h"
#include "app/ui/ProgressIndicator.h"
#include "handheld/WayfarerServiceBrowser.h"
#include "model/FunctionPaneDescription.h"
#include "platform/foundation/LocalizedString.h"
#include "platform/foundation/UserDefaults.h"
#include "platform/images/Images.h"

#include <QDesktopServices>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QStandardItemModel>
#include <QTimer>
#include <QVBoxLayout>

namespace {

QString text(const char *key)
{
    return localizedString(QString::fromLatin1(key));
}

// One opener shared by all panes, created empty on first use. While it is empty, openProductPage
// uses the desktop's own handler.
std::function<void(const QUrl &)> &urlOpener()
{
    static std::function<void(const QUrl &)> opener;
    return opener;
}

} // namespace

WayfarerPane::WayfarerPane(std::shared_ptr<FunctionPaneDescription> description)
    : BaseFunctionPaneController(std::move(description))
{
}

WayfarerPane::~WayfarerPane() = default;

QString WayfarerPane::displayNameWithDescription(const FunctionPaneDescription &)
{
    return text("_WayfarerPaneName");
}

QImage WayfarerPane::displayIconWithDescription(const FunctionPaneDescription &)
{
    return Images::imageNamed(QStringLiteral("WayfarerListIcon.png"));
}

// Takes effect for panes that already exist as well. Passing an empty function brings back the
// desktop's handler.
void WayfarerPane::setUrlOpener(std::function<void(const QUrl &)> opener)
{
    urlOpener() = std::move(opener);
}

QWidget *WayfarerPane::buildInterface(const QString &)
{
    auto *content = new QWidget;
    auto *layout = new QVBoxLayout(content);
    // Room on the right for the background's device picture.
    layout->setContentsMargins(40, 30, 150, 20);
    auto *title = new QLabel(text("_WayfarerPane_Explanation"), content);
    title->setWordWrap(true);
    layout->addWidget(title);

    m_deviceTableView = new AquaSelectionInfoTableView(content);
    m_deviceTableView->setObjectName(QStringLiteral("deviceTableView"));
    m_model = new QStandardItemModel(0, 2, m_deviceTableView);
    m_model->setHorizontalHeaderLabels(
        {text("_WayfarerPane_DeviceNameColumn"), text("_WayfarerPane_DeviceTypeColumn")});
    m_deviceTableView->setModel(m_model);
    m_deviceTableView->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_deviceTableView->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_deviceTableView->setSelectionMode(QAbstractItemView::SingleSelection);
    m_deviceTableView->horizontalHeader()->setSectionResizeMode(0, QHeaderView::Stretch);
    m_deviceTableView->horizontalHeader()->resizeSection(1, 160);
    m_deviceTableView->setEmptyListInformativeString(text("_WayfarerPane_NoDevicesInfo"));
    layout->addWidget(m_deviceTableView, 1);

    auto *bar = new QHBoxLayout;
    auto *indicator = new ProgressIndicator(content);
    indicator->setObjectName(QStringLiteral("indicator"));
    indicator->setIndeterminate(true);
    indicator->setFixedSize(16, 16);
    m_indicator = indicator;
    bar->addWidget(indicator);
    auto *listening = new QLabel(text("_WayfarerPane_SearchingInfo"), content);
    bar->addWidget(listening);
    bar->addStretch(1);
    auto *product = new QPushButton(text("_WayfarerPane_ProductPageButton"), content);
    product->setObjectName(QStringLiteral("productPageButton"));
    bar->addWidget(product);
    m_openButton = new QPushButton(text("_WayfarerPane_OpenDeviceButton"), content);
    m_openButton->setObjectName(QStringLiteral("selectDeviceButton"));
    m_openButton->setDefault(true);
    // Nothing is selected at first; the selection handler below enables the button.
    m_openButton->setEnabled(false);
    bar->addWidget(m_openButton);
    layout->addLayout(bar);

    connect(product, &QPushButton::clicked, this, [this] { openProductPage(); });
    connect(m_openButton, &QPushButton::clicked, this, [this] { selectDevice(); });
    // Activating a row does not go through the button, so its disabled state gives no protection
    // here. selectDevice repeats the check on the service for this reason.
    connect(m_deviceTableView, &QAbstractItemView::activated, this, [this] { selectDevice(); });
    // Connected after setModel, because a view gets a new selection model with each model it is
    // given and a connection to the former one would go quiet.
    connect(m_deviceTableView->selectionModel(), &QItemSelectionModel::selectionChanged, this, [this] {
        const QModelIndexList rows = m_deviceTableView->selectionModel()->selectedRows();
        // value() returns a null pointer for an index outside the list, so a row without a device
        // disables the button instead of failing.
        const WayfarerNetServicePtr service = rows.isEmpty() ? nullptr : m_devices.value(rows.first().row());
        m_openButton->setEnabled(service && service->isDeviceName());
    });
    return content;
}

void WayfarerPane::nibDidLoad()
{
    BaseFunctionPaneController::nibDidLoad();
    // The spinning starts once the pane is on screen; it shows that the pane keeps listening.
    QTimer::singleShot(500, m_indicator, [indicator = static_cast<ProgressIndicator *>(m_indicator)] {
        // The indicator is the timer's context object: if the pane closes within the half second,
        // the callback is dropped with it and the captured pointer is not used.
        indicator->startAnimation();
    });
    // Both signals are connected before start(), so services reported right away also reach the
    // list.
    m_serviceBrowser = std::make_unique<WayfarerServiceBrowser>();
    connect(m_serviceBrowser.get(), &WayfarerServiceBrowser::serviceFound, this, &WayfarerPane::deviceFound);
    connect(m_serviceBrowser.get(), &WayfarerServiceBrowser::serviceRemoved, this,
            &WayfarerPane::deviceRemoved);
    m_serviceBrowser->start();
}

// Appends to the list and the model together, which gives both the same index. A service that
// fails isDeviceName is listed too, but it cannot be opened.
void WayfarerPane::deviceFound(const WayfarerNetServicePtr &service)
{
    m_devices.append(service);
    auto *name = new QStandardItem(service->deviceName());
    auto *type = new QStandardItem(service->deviceType());
    m_model->appendRow({name, type});
}

void WayfarerPane::deviceRemoved(const WayfarerNetServicePtr &service)
{
    // A service that was not listed gives -1 and is ignored.
    const qsizetype row = m_devices.indexOf(service);
    if (row < 0)
        return;
    // The row goes first: the selection's handler reads the devices while the row is removed.
    m_model->removeRow(int(row));
    m_devices.removeAt(row);
}

// Opens the selected device. It returns quietly when there is no selection, no usable service or
// no pane for the device's version.
void WayfarerPane::selectDevice()
{
    const QModelIndexList rows = m_deviceTableView->selectionModel()->selectedRows();
    if (rows.isEmpty())
        return;
    const WayfarerNetServicePtr service = m_devices.value(rows.first().row());
    if (!service || !service->isDeviceName())
        return;
    QString paneName;
    // The major version picks the generation: 1 opens the first generation's pane and 2 the
    // second's. A version of 3, or text that toInt reads as 0, opens nothing.
    switch (service->deviceWyfMajorVersion().toInt()) {
    case 1:
        paneName = QStringLiteral("WayfarerDevicePane");
        break;
    case 2:
        paneName = QStringLiteral("Wayfarer2DevicePane");
        break;
    default:
        return;
    }
    auto description =
        FunctionPaneDescription::create(paneName, functionPaneDescription()->managedObjectContext());
    // Has to be in place before the pane is appended: the device pane reads the service under this
    // same key in its nibDidLoad and connects to its address.
    description->localFunctionPaneAttributes().insert(QStringLiteral("NSNetService"),
                                                      QVariant::fromValue(service));
    if (PathPaneContainerController *path = pathPaneContainerController())
        path->appendFunctionPaneWithFunctionPaneDescription(description);
}

// Opens the product page on the configured web service, or does nothing when no base address is
// set.
void WayfarerPane::openProductPage()
{
    const QString base = UserDefaults::standard().string(QStringLiteral("WebServiceBaseURL"));
    if (base.isEmpty())
        return;
    QUrl url(base);
    // setPath replaces the whole path instead of adding to it: a base ending in "/api" loses that
    // part, while host and port stay.
    url.setPath(QStringLiteral("/products/arborly/index.html"));
    if (urlOpener())
        urlOpener()(url);
    else
        QDesktopServices::openUrl(url);
}
