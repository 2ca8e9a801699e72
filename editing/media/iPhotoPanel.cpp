/*
 * Lets the user pick one picture from the library and hands its path to the caller.
 * openSheetWithWindow() loads the albums and then opens the sheet; selecting an album fills the
 * picture table, and selecting a picture enables OK. Both table models read the panel's album
 * objects directly. Drawing a row without a thumbnail starts a load in the thread pool, and the
 * result comes back to the main thread through the event queue. The workers get only paths, so
 * pictures and models are changed without locks.
 */
#include "editing/media/iPhotoPanel.h"

#include "auxiliary/NibRegistry.h"
#include "editing/EditingAlert.h"
#include "editing/media/MediaEditing.h"
#include "editing/media/iPhotoPanelAlbumData.h"
#include "platform/images/Images.h"

#include <QAbstractTableModel>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QPushButton>
#include <QSet>
#include <QSplitter>
#include <QStandardPaths>
#include <QTableView>
#include <QThreadPool>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

namespace {

const QString photoLibraryNib = u"iPhotoPanel.nib"_s;

// One folder for the whole process, shared by all panels and created at first use. While it is
// empty, libraryFolder() uses the Pictures location.
QString &folderOverride()
{
    static QString folder;
    return folder;
}

// The object names set here are the keys by which nibDidLoad() finds its outlets, so both places
// must change together. The holder has no parent and owns the content and the bar.
QWidget *buildPhotoLibraryNib(QObject *)
{
    auto *holder = new QWidget;
    auto *content = new QWidget(holder);
    content->setObjectName(u"contentView"_s);
    content->resize(640, 420);
    auto *layout = new QVBoxLayout(content);
    auto *splitter = new QSplitter(Qt::Horizontal, content);
    // A view created with the splitter as parent becomes its next pane, so the order of the two
    // calls below makes the albums pane 0 and the pictures pane 1.
    const auto table = [splitter](const char *name, int rowHeight) {
        auto *view = new QTableView(splitter);
        view->setObjectName(QString::fromLatin1(name));
        view->setSelectionBehavior(QAbstractItemView::SelectRows);
        view->setSelectionMode(QAbstractItemView::SingleSelection);
        view->setEditTriggers(QAbstractItemView::NoEditTriggers);
        view->setShowGrid(false);
        view->verticalHeader()->hide();
        view->horizontalHeader()->hide();
        // Rows take the given height and are not measured by their contents; the header governs
        // this even while hidden.
        view->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
        view->verticalHeader()->setDefaultSectionSize(rowHeight);
        view->horizontalHeader()->setStretchLastSection(true);
        view->setIconSize(QSize(iPhotoPanel::thumbnailSize, iPhotoPanel::thumbnailSize));
        return view;
    };
    QTableView *albums = table("albumsList", 22);
    albums->setIconSize(QSize(16, 16));
    // 64 + 8 makes rows of 72 pixels, the same figure ImagesModel returns as its size hint.
    table("imageList", iPhotoPanel::thumbnailSize + 8);
    splitter->setStretchFactor(0, 1);
    splitter->setStretchFactor(1, 2);
    splitter->setSizes({210, 420});
    layout->addWidget(splitter);

    auto *bar = new QWidget(holder);
    bar->setObjectName(u"bottomBarContentView"_s);
    bar->resize(640, 36);
    auto *barLayout = new QHBoxLayout(bar);
    barLayout->setContentsMargins(8, 4, 8, 4);
    barLayout->addStretch(1);
    auto *cancel = new QPushButton(MediaEditing::string("_iPhotoPanel_CancelButton"), bar);
    cancel->setObjectName(u"cancelButton"_s);
    barLayout->addWidget(cancel);
    auto *ok = new QPushButton(MediaEditing::string("_iPhotoPanel_OKButton"), bar);
    ok->setObjectName(u"okButton"_s);
    ok->setDefault(true);
    barLayout->addWidget(ok);
    return holder;
}

} // namespace

namespace iPhotoPanelDetail {

// Columns "AlbumIcon" and "AlbumName".
class AlbumsModel final : public QAbstractTableModel {
public:
    AlbumsModel(const QList<std::shared_ptr<iPhotoPanelAlbumData>> &albums, QObject *parent)
        : QAbstractTableModel(parent), m_albums(albums)
    {
    }
    // Call it after the panel's list has been replaced: the reset makes the view drop its
    // selection and read all rows again.
    void reload()
    {
        beginResetModel();
        endResetModel();
    }
    int rowCount(const QModelIndex &parent) const override
    {
        return parent.isValid() ? 0 : int(m_albums.size());
    }
    int columnCount(const QModelIndex &parent) const override { return parent.isValid() ? 0 : 2; }
    QVariant data(const QModelIndex &index, int role) const override
    {
        if (!index.isValid() || index.row() >= m_albums.size())
            return {};
        const iPhotoPanelAlbumData &album = *m_albums.at(index.row());
        if (index.column() == 0 && role == Qt::DecorationRole) {
            static const char *icons[] = {"iPhotoLibrary.png", "iPhotoRoll.png", "iPhotoAlbum.png"};
            // The clamp keeps the index within the three icons: a type of 5 would show the last
            // one, a negative type the first.
            const int type = std::clamp(album.getAlbumType(), 0, 2);
            return Images::imageNamed(QString::fromLatin1(icons[type]), QSize(16, 16));
        }
        if (index.column() == 1 && (role == Qt::DisplayRole || role == Qt::ToolTipRole))
            return album.getAlbumName();
        return {};
    }

private:
    // Refers to the panel's own m_albums, so a newly loaded list needs no handing over, but the
    // model must not be read once that member is gone.
    const QList<std::shared_ptr<iPhotoPanelAlbumData>> &m_albums;
};

// Columns "Image" and "FileName"; a thumbnail is asked for when its row is first drawn.
class ImagesModel final : public QAbstractTableModel {
public:
    ImagesModel(QThreadPool *loaders, QObject *parent) : QAbstractTableModel(parent), m_loaders(loaders) {}
    // The model shares ownership of the album, so the pictures stay alive when the panel replaces
    // its list. Null empties the table. Loads under way for the former album run on.
    void setAlbum(std::shared_ptr<iPhotoPanelAlbumData> album)
    {
        beginResetModel();
        m_album = std::move(album);
        endResetModel();
    }
    // Null without an album or for a row out of range. The pointer is borrowed from the album, so
    // don't keep it past the next setAlbum().
    iPhotoPanelAlbumDataImage *imageAt(int row) const
    {
        if (!m_album || row < 0 || row >= m_album->getImages().size())
            return nullptr;
        return m_album->getImages().at(row).get();
    }
    int rowCount(const QModelIndex &parent) const override
    {
        return parent.isValid() || !m_album ? 0 : int(m_album->getImages().size());
    }
    int columnCount(const QModelIndex &parent) const override { return parent.isValid() ? 0 : 2; }
    QVariant data(const QModelIndex &index, int role) const override
    {
        iPhotoPanelAlbumDataImage *image = index.isValid() ? imageAt(index.row()) : nullptr;
        if (!image)
            return {};
        if (index.column() == 0 && role == Qt::DecorationRole) {
            // The first draw returns the null thumbnail at once and merely starts the load;
            // thumbnailArrived() later has the cell drawn again.
            if (image->getThumbnail().isNull())
                requestThumbnail(index.row());
            return image->getThumbnail();
        }
        if (index.column() == 0 && role == Qt::SizeHintRole)
            return QSize(iPhotoPanel::thumbnailSize + 8, iPhotoPanel::thumbnailSize + 8);
        if (index.column() == 1 && (role == Qt::DisplayRole || role == Qt::ToolTipRole))
            return image->getImageName();
        return {};
    }

private:
    // A picture that cannot be read is asked for again the next time its row is drawn.
    void requestThumbnail(int row) const
    {
        // Both lambdas hold this shared pointer, so the picture survives a change of album, and
        // its address in m_requested cannot pass to another picture during the load.
        const std::shared_ptr<iPhotoPanelAlbumDataImage> image = m_album->getImages().at(row);
        // A row repainted during its load must not queue the same file twice.
        if (m_requested.contains(image.get()))
            return;
        m_requested.insert(image.get());
        auto *self = const_cast<ImagesModel *>(this);
        const QString path = image->getImagePath();
        m_loaders->start([self, image, path] {
            const QImage thumbnail =
                iPhotoPanelAlbumDataImage::loadThumbnail(path, iPhotoPanel::thumbnailSize);
            // The queued call runs in the model's thread, so the set, the picture and the view are
            // touched only there. If the model is destroyed first, Qt discards the call.
            QMetaObject::invokeMethod(
                self,
                [self, image, thumbnail] {
                    self->m_requested.remove(image.get());
                    if (thumbnail.isNull())
                        return;
                    image->setThumbnail(thumbnail);
                    self->thumbnailArrived(image.get());
                },
                Qt::QueuedConnection);
        });
    }
    void thumbnailArrived(iPhotoPanelAlbumDataImage *image)
    {
        if (!m_album)
            return;
        // The row is looked up on arrival because another album may have been set since the
        // request. If the picture is not in the present one, nothing is redrawn, yet it keeps its
        // thumbnail for later.
        const auto &images = m_album->getImages();
        for (int row = 0; row < images.size(); ++row) {
            if (images.at(row).get() == image) {
                const QModelIndex cell = index(row, 0);
                Q_EMIT dataChanged(cell, cell, {Qt::DecorationRole});
                return;
            }
        }
    }

    QThreadPool *m_loaders;
    std::shared_ptr<iPhotoPanelAlbumData> m_album;
    // Pictures whose load is queued or running, compared by address. Mutable because data() is
    // const.
    mutable QSet<const iPhotoPanelAlbumDataImage *> m_requested;
};

} // namespace iPhotoPanelDetail

iPhotoPanel::iPhotoPanel() : m_thumbnailLoaders(std::make_unique<QThreadPool>())
{
    m_thumbnailLoaders->setMaxThreadCount(2);
    NibRegistry::registerNibIfAbsent(photoLibraryNib, buildPhotoLibraryNib);
}

iPhotoPanel::~iPhotoPanel()
{
    // The loaders post to the models: they end before the models go.
    m_thumbnailLoaders->clear();
    // Loads not yet started were dropped by clear(), so this waits for at most the two running
    // ones, which still hold a plain pointer to the model.
    m_thumbnailLoaders->waitForDone();
}

QString iPhotoPanel::libraryFolder()
{
    if (!folderOverride().isEmpty())
        return folderOverride();
    return QStandardPaths::writableLocation(QStandardPaths::PicturesLocation);
}

void iPhotoPanel::setLibraryFolder(const QString &folder)
{
    folderOverride() = folder;
}

QString iPhotoPanel::nibName() const
{
    return photoLibraryNib;
}

QString iPhotoPanel::titleForHeader() const
{
    return MediaEditing::string("_iPhotoPanel_HeaderTitle");
}

void iPhotoPanel::nibDidLoad()
{
    m_albumsList = outlet<QTableView>(u"albumsList"_s);
    m_imageList = outlet<QTableView>(u"imageList"_s);
    m_okButton = outlet<QPushButton>(u"okButton"_s);
    m_cancelButton = outlet<QPushButton>(u"cancelButton"_s);
    // The model refers to m_albums, so albums loaded before this point show as soon as the view is
    // attached.
    m_albumsModel = new iPhotoPanelDetail::AlbumsModel(m_albums, this);
    m_imagesModel = new iPhotoPanelDetail::ImagesModel(m_thumbnailLoaders.get(), this);
    if (m_albumsList) {
        // setModel() creates the selection model, so the connection must come after it. A later
        // setModel() would leave the handler on the old selection model. The same holds for the
        // picture list.
        m_albumsList->setModel(m_albumsModel);
        m_albumsList->horizontalHeader()->resizeSection(0, 26);
        connect(m_albumsList->selectionModel(), &QItemSelectionModel::selectionChanged, this,
                [this] { albumSelectionChanged(); });
    }
    if (m_imageList) {
        m_imageList->setModel(m_imagesModel);
        m_imageList->horizontalHeader()->resizeSection(0, thumbnailSize + 12);
        connect(m_imageList->selectionModel(), &QItemSelectionModel::selectionChanged, this,
                [this] { imageSelectionChanged(); });
        connect(m_imageList, &QAbstractItemView::doubleClicked, this, [this] { imageListDoubleClicked(); });
    }
    for (QPushButton *button : {m_okButton.data(), m_cancelButton.data()}) {
        if (button)
            connect(button, &QPushButton::clicked, this, [this, button] { closeWithSender(button); });
    }
    if (m_okButton)
        m_okButton->setEnabled(false);
}

bool iPhotoPanel::openSheetWithWindow(QWidget *window, EndSelector endSelector)
{
    // Stored before loading because loadiPhotoLibrary() passes this window to its alert.
    m_windowForSheet = window;
    m_endSelector = std::move(endSelector);
    m_currentAlbum.reset();
    if (!loadiPhotoLibrary())
        return false;
    // The models are null until nibDidLoad() has run, hence the checks. The picture table stays
    // empty until an album is selected.
    if (m_albumsModel)
        m_albumsModel->reload();
    if (m_imagesModel)
        m_imagesModel->setAlbum(nullptr);
    return openAsSheetModalForWindow(window);
}

bool iPhotoPanel::loadiPhotoLibrary()
{
    m_albums = iPhotoPanelAlbumData::generateWithFolder(libraryFolder());
    // An existing folder without pictures still yields its library album, so the alert is for an
    // unset or missing folder.
    if (!m_albums.isEmpty())
        return true;
    EditingAlert::run(m_windowForSheet, {MediaEditing::string("_iPhotoPanel_NoLibraryFoundAlert"),
                                         MediaEditing::string("_iPhotoPanel_NoLibraryFoundInformative"),
                                         {}});
    return false;
}

void iPhotoPanel::albumSelectionChanged()
{
    std::shared_ptr<iPhotoPanelAlbumData> album;
    if (m_albumsList) {
        const QModelIndexList rows = m_albumsList->selectionModel()->selectedRows();
        if (!rows.isEmpty() && rows.front().row() < m_albums.size())
            album = m_albums.at(rows.front().row());
    }
    // Selecting the same album again skips the reset, which would clear the chosen picture.
    if (album != m_currentAlbum) {
        m_currentAlbum = album;
        if (m_imagesModel)
            m_imagesModel->setAlbum(album);
    }
    // Needed explicitly: a model reset clears the selection without emitting selectionChanged, and
    // OK would otherwise stay enabled with no picture chosen.
    imageSelectionChanged();
}

void iPhotoPanel::imageSelectionChanged()
{
    if (m_okButton)
        m_okButton->setEnabled(!selectedImagePath().isEmpty());
}

QString iPhotoPanel::selectedImagePath() const
{
    if (!m_imageList || !m_imagesModel)
        return {};
    const QModelIndexList rows = m_imageList->selectionModel()->selectedRows();
    if (rows.isEmpty())
        return {};
    const iPhotoPanelAlbumDataImage *image = m_imagesModel->imageAt(rows.front().row());
    return image ? image->getImagePath() : QString();
}

void iPhotoPanel::closeWithSender(QAbstractButton *sender)
{
    if (m_endSelector) {
        // Any sender but the Cancel button counts as choosing. The path is read before close(),
        // while the selection still stands.
        const QString path = sender == m_cancelButton ? QString() : selectedImagePath();
        // Called once: the sheet ends with it.
        EndSelector end = std::move(m_endSelector);
        // A moved-from std::function has an unspecified state, so it is cleared by hand. Should
        // the callback lead back here, the selector is already empty and is not called twice.
        m_endSelector = nullptr;
        end(path);
    }
    close();
}

void iPhotoPanel::imageListDoubleClicked()
{
    if (!selectedImagePath().isEmpty())
        closeWithSender(m_okButton);
}

void iPhotoPanel::waitForThumbnails()
{
    // Returns when the pool is idle. The results are then queued to the model and reach the
    // pictures once the main thread's event loop runs.
    m_thumbnailLoaders->waitForDone();
}
