#pragma once
// The picture picker of the photo library (the user's Pictures folder, see iPhotoPanelAlbumData):
// a sheet with the albums in one list and the pictures of the chosen album, with their thumbnails,
// in another. OK (enabled while a picture is chosen) or a double click on a picture hands its path
// to the opener; Cancel hands an empty path. Without a library folder an alert says so and the
// sheet does not open. Thumbnails load on worker threads, the visible rows first.
//
// Made through BaseSheet::create<iPhotoPanel>(); main thread only.

#include "app/ui/BaseSheet.h"

#include <QPointer>
#include <QPushButton>
#include <QString>
#include <QTableView>

#include <functional>
#include <memory>

class iPhotoPanelAlbumData;
class QAbstractButton;
class QThreadPool;

namespace iPhotoPanelDetail {
class AlbumsModel;
class ImagesModel;
} // namespace iPhotoPanelDetail

class iPhotoPanel final : public BaseSheet {
    Q_OBJECT
public:
    iPhotoPanel();
    ~iPhotoPanel() override;

    // The library folder: the XDG Pictures folder unless a test sets another (empty: XDG again).
    static QString libraryFolder();
    static void setLibraryFolder(const QString &folder);
    // The thumbnails' size in pixels.
    static constexpr int thumbnailSize = 64;

    QString nibName() const override;
    QString titleForHeader() const override;
    bool isResizable() const override { return true; }
    void nibDidLoad() override;

    // The end selector: the chosen picture's path, or an empty one.
    using EndSelector = std::function<void(const QString &path)>;
    // Loads the library and opens the sheet; false (the alert shown, the end selector never
    // called) when there is no library.
    bool openSheetWithWindow(QWidget *window, EndSelector endSelector);
    bool loadiPhotoLibrary();
    // Both buttons' action; the OK button, or a double click on a picture, chooses.
    void closeWithSender(QAbstractButton *sender);
    void imageListDoubleClicked();

    QTableView *albumsList() const { return m_albumsList; }
    QTableView *imageList() const { return m_imageList; }
    QPushButton *okButton() const { return m_okButton; }
    QPushButton *cancelButton() const { return m_cancelButton; }
    const QList<std::shared_ptr<iPhotoPanelAlbumData>> &albums() const { return m_albums; }
    iPhotoPanelAlbumData *currentAlbum() const { return m_currentAlbum.get(); }
    // Waits until the thumbnails asked for so far have arrived (benchmarks, tests).
    void waitForThumbnails();

private:
    void albumSelectionChanged();
    void imageSelectionChanged();
    QString selectedImagePath() const;

    QPointer<QWidget> m_windowForSheet;
    QPointer<QTableView> m_albumsList;
    QPointer<QTableView> m_imageList;
    QPointer<QPushButton> m_okButton;
    QPointer<QPushButton> m_cancelButton;
    EndSelector m_endSelector;
    QList<std::shared_ptr<iPhotoPanelAlbumData>> m_albums;
    std::shared_ptr<iPhotoPanelAlbumData> m_currentAlbum;
    iPhotoPanelDetail::AlbumsModel *m_albumsModel = nullptr; // a child
    iPhotoPanelDetail::ImagesModel *m_imagesModel = nullptr; // a child
    std::unique_ptr<QThreadPool> m_thumbnailLoaders;
};
