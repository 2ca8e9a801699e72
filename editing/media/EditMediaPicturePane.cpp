/*
 * Shows a stored picture or PDF and lets the user zoom it, page through it, copy it out and edit
 * it. Building the content decides between the two kinds from the bytes and creates either an
 * image view or a PDF view. The button bar, the zoom and the copies then follow from the PDF flag
 * and from which view exists, so the content has to be built before the bar is filled. An edited
 * picture goes back into the medium, and the image view picks it up from there.
 */
#include "editing/media/EditMediaPicturePane.h"

#include "app/panes/ButtonBar.h"
#include "app/panes/ButtonBarButton.h"
#include "editing/EditingAlert.h"
#include "editing/media/EditPictureSheet.h"
#include "editing/media/MediaEditing.h"
#include "editing/persons/EditPersonSubViews.h"
#include "model/MediaPicture.h"
#include "platform/images/Images.h"
#include "platform/media/PdfProbe.h"
#include "platform/store/ObjectContext.h"

#include <QBuffer>
#include <QDebug>
#include <QDir>
#include <QFileInfo>
#include <QLabel>
#include <QPainter>
#include <QPdfDocument>
#include <QPdfPageNavigator>
#include <QPdfView>
#include <QResizeEvent>
#include <QScrollBar>
#include <QTemporaryFile>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>

using namespace Qt::StringLiterals;

// The pane.

EditMediaPicturePane::EditMediaPicturePane(std::shared_ptr<FunctionPaneDescription> description)
    : EditMediaPane(std::move(description))
{
}

EditMediaPicturePane::~EditMediaPicturePane() = default;

QString EditMediaPicturePane::displayNameWithDescription(const FunctionPaneDescription &description)
{
    return displayNameWithKey(description, "_EditMediaPicturePaneName");
}

QImage EditMediaPicturePane::displayIconWithDescription(const FunctionPaneDescription &)
{
    return Images::imageNamed(u"Media.png"_s);
}

bool EditMediaPicturePane::canUseMediaRelationAssignments() const
{
    // Decided by the bytes, so the answer is the same whether the picture sub view is open or not.
    const auto *picture = dynamic_cast<const MediaPicture *>(mediaObject());
    // A missing medium, or one of another kind, answers false just as a PDF does.
    return picture && !picture->isPDF();
}

QList<ObjectEditorPane::SubViewPlace> EditMediaPicturePane::subViewPlaces() const
{
    return pictureLikePlaces(u"EditMediaPicturePane_StandardInfo"_s, u"EditMediaPicturePane_Picture"_s);
}

QString EditMediaPicturePane_StandardInfo::subViewDisplayName()
{
    return MediaEditing::string("_EditMediaPicturePane_StandardInfoSubViewName");
}

// The picture sub view.

EditMediaPicturePane_Picture::EditMediaPicturePane_Picture() = default;
EditMediaPicturePane_Picture::~EditMediaPicturePane_Picture() = default;

QString EditMediaPicturePane_Picture::subViewDisplayName()
{
    return MediaEditing::string("_EditMediaPicturePane_PictureSubViewName");
}

QVariant EditMediaPicturePane_Picture::defaultValueForKey(const QString &key) const
{
    if (key == u"minFrameSize")
        return EditPersonSubViews::sizeString(250, 300);
    return BaseFunctionPaneContainerSubViewController::defaultValueForKey(key);
}

// Casts twice: first to a medium in general, then to a picture, so a sound or a video in the pane
// gives null here.
MediaPicture *EditMediaPicturePane_Picture::mediaObject() const
{
    return dynamic_cast<MediaPicture *>(paneMediaObject(*this));
}

QWidget *EditMediaPicturePane_Picture::buildContentView(const QString &)
{
    auto *content = new QWidget;
    auto *layout = new QVBoxLayout(content);
    layout->setContentsMargins(0, 0, 0, 0);
    MediaPicture *picture = mediaObject();
    // No medium and a medium without bytes are treated alike: no problem is reported, and an image
    // view without a picture is shown.
    const QByteArray bytes = picture ? picture->pictureData() : QByteArray();
    // The button bar, bytesForSaving and the file suffixes all read this flag, so it must describe
    // what is really shown. It is taken back below when the PDF is refused.
    m_isPDF = MediaPicture::isPDFData(bytes);
    // Stored bytes that cannot be shown say why, instead of an empty view. A PDF is read by the
    // probe first, in a process of its own: one that makes the PDF library loop is refused there.
    QImage image;
    QString problem;
    if (m_isPDF) {
        // Only success or failure of the probe matters here. The document it read is dropped, and
        // QPdfDocument loads the bytes again below.
        if (const Result<PdfProbe::Document> read = PdfProbe::read(bytes); !read)
            problem = read.error();
    } else if (!bytes.isEmpty()) {
        // Decoded once here and handed to the image view, which would otherwise decode the same
        // bytes a second time.
        image = picture->picture();
        if (image.isNull()) {
            // The check is asked for the reason only after decoding has failed. If it finds
            // nothing wrong with the bytes, a general text is used, so the label never lacks an
            // explanation.
            const Result<void> checked = MediaPicture::checkPictureData(bytes);
            problem = checked ? MediaEditing::string("_EditMediaPicturePane_UnknownPictureProblem")
                              : checked.error();
        }
    }
    if (!problem.isEmpty()) {
        m_problemLabel = new QLabel(content);
        // The error text is shown as it is. With automatic detection the label could take parts of
        // it for markup.
        m_problemLabel->setTextFormat(Qt::PlainText);
        m_problemLabel->setWordWrap(true);
        m_problemLabel->setAlignment(Qt::AlignCenter);
        m_problemLabel->setMargin(12);
        m_problemLabel->setText(MediaEditing::string("_EditMediaPicturePane_CannotShowPicture") + u"\n" +
                                problem);
        layout->addWidget(m_problemLabel);
        // From here on the sub view acts like one with an empty picture. The hidden image view has
        // no medium and a null image, so zooming finds a view to work on, while editing, saving
        // and opening are disabled.
        m_isPDF = false;
        m_imageView = new EditMediaPicturePane_Picture_ImageView(nullptr, {}, content);
        m_imageView->hide();
        return content;
    }
    if (m_isPDF) {
        // The file loader reads the document at once and reports its error.
        m_pdfFile = std::make_unique<QTemporaryFile>(QDir::tempPath() + u"/arborly-pdf-XXXXXX.pdf"_s);
        // The sub view is the parent of the document, while the PDF view belongs to the content
        // widget and only refers to it.
        m_pdfDocument = new QPdfDocument(this);
        // The document is loaded by file name, so all bytes must have reached the file first. A
        // short write or a failed flush skips the load and leaves the view with an empty document.
        if (m_pdfFile->open() && m_pdfFile->write(bytes) == bytes.size() && m_pdfFile->flush()) {
            if (const QPdfDocument::Error loaded = m_pdfDocument->load(m_pdfFile->fileName());
                loaded != QPdfDocument::Error::None)
                qWarning() << "PDF not shown, error" << static_cast<int>(loaded);
        }
        m_pdfView = new QPdfView(content);
        m_pdfView->setPageMode(QPdfView::PageMode::SinglePage);
        m_pdfView->setZoomMode(QPdfView::ZoomMode::FitInView);
        m_pdfView->setDocument(m_pdfDocument);
        m_pdfView->setStyleSheet(u"QPdfView { background: white; }"_s);
        layout->addWidget(m_pdfView);
    } else {
        m_imageView = new EditMediaPicturePane_Picture_ImageView(picture, image, content);
        layout->addWidget(m_imageView);
    }
    return content;
}

void EditMediaPicturePane_Picture::populateBottomButtonBar()
{
    BaseFunctionPaneContainerSubViewController::populateBottomButtonBar();
    ButtonBar *bar = bottomButtonBar();
    if (!bar)
        return;
    // The list describes the bar being filled now. Entries of an earlier filling would otherwise
    // be found first by buttonWithToolTipKey.
    m_buttons.clear();
    // Creates a button, puts it on the left or right of the bar and records it under its tooltip
    // key. The button is returned so that the caller can disable it.
    auto add = [this, bar](const char *image, const char *toolTip,
                           void (EditMediaPicturePane_Picture::*action)(), int width, bool right) {
        auto *button = new ButtonBarButton(
            Images::imageNamed(QString::fromLatin1(image)), MediaEditing::string(toolTip),
            [this, action] { (this->*action)(); }, width);
        bar->addView(button, true, right);
        m_buttons.append({QString::fromLatin1(toolTip), button});
        return button;
    };
    add("MagnifyPlus.png", "_EditMediaPicturePane_MagnifyPlusTooltip",
        &EditMediaPicturePane_Picture::magnifyPlus, 20, false);
    add("MagnifyMinus.png", "_EditMediaPicturePane_MagnifyMinusTooltip",
        &EditMediaPicturePane_Picture::magnifyMinus, 20, false);
    bar->addEmtpySpace(20, false);
    // Pages exist only for a PDF, and fitting and editing only for a picture, so the bar carries
    // one pair or the other.
    if (m_isPDF) {
        add("SmallBackButton.png", "_EditMediaPicturePane_PreviousPageTooltip",
            &EditMediaPicturePane_Picture::previousPage, 14, false);
        add("SmallForwardButton.png", "_EditMediaPicturePane_NextPageTooltip",
            &EditMediaPicturePane_Picture::nextPage, 14, false);
    } else {
        add("MagnifyFit.png", "_EditMediaPicturePane_MagnifyFitTooltip",
            &EditMediaPicturePane_Picture::scaleToFit, 20, false);
        add("EditGraphicsButton.png", "_EditMediaPicturePane_EditPictureTooltip",
            &EditMediaPicturePane_Picture::editPicture, 20, true)
            ->setEnabled(m_imageView && !m_imageView->image().isNull());
    }
    // A copy exists of a PDF's bytes or of a picture that decoded (encoding it here would be slow).
    const MediaPicture *picture = mediaObject();
    // Mirrors the conditions in bytesForSaving without encoding anything. If one of the two
    // changes, the other has to follow, or an enabled button would do nothing.
    const bool savable = m_isPDF ? picture && !picture->pictureData().isEmpty()
                                 : m_imageView && !m_imageView->image().isNull();
    add("SaveToHardDiskButton.png", "_EditMediaPicturePane_saveAsFileTooltip",
        &EditMediaPicturePane_Picture::saveAsFile, 20, true)
        ->setEnabled(savable);
    add("OpenInPreview.png", "_EditMediaPicturePane_OpenInPreviewTooltip",
        &EditMediaPicturePane_Picture::openInPreview, 20, true)
        ->setEnabled(savable);
    // The first show fits the picture once the view has its size.
    if (m_imageView)
        QMetaObject::invokeMethod(this, &EditMediaPicturePane_Picture::scaleToFit, Qt::QueuedConnection);
}

ButtonBarButton *EditMediaPicturePane_Picture::buttonWithToolTipKey(const char *key) const
{
    // The first entry with the key wins. Null is returned for an unknown key and also for a button
    // that has been destroyed since, because the list holds guarded pointers.
    for (const auto &[name, button] : m_buttons) {
        if (name == QLatin1String(key))
            return button;
    }
    return nullptr;
}

int EditMediaPicturePane_Picture::currentPage() const
{
    // Counted from zero. The result is also 0 when no PDF is shown, so it does not tell whether
    // there is a page.
    return m_pdfView ? m_pdfView->pageNavigator()->currentPage() : 0;
}

void EditMediaPicturePane_Picture::magnifyPlus()
{
    if (m_imageView) {
        // A picture doubles with each step and is limited inside setScaling. A PDF grows by a
        // quarter, for example from 1.0 to 1.25, and is limited by the same bounds through
        // clampedScaling.
        m_imageView->setScaling(m_imageView->scaling() * 2);
    } else if (m_pdfView) {
        // The PDF view applies its zoom factor only in custom mode. In the fitting mode set at the
        // start the new factor would have no visible effect.
        m_pdfView->setZoomMode(QPdfView::ZoomMode::Custom);
        m_pdfView->setZoomFactor(
            EditMediaPicturePane_Picture_ImageView::clampedScaling(m_pdfView->zoomFactor() * 1.25));
    }
}

void EditMediaPicturePane_Picture::magnifyMinus()
{
    if (m_imageView) {
        // The exact inverse of magnifyPlus, so one step in and one step out return to the same
        // zoom, unless a bound was reached on the way.
        m_imageView->setScaling(m_imageView->scaling() / 2);
    } else if (m_pdfView) {
        m_pdfView->setZoomMode(QPdfView::ZoomMode::Custom);
        m_pdfView->setZoomFactor(
            EditMediaPicturePane_Picture_ImageView::clampedScaling(m_pdfView->zoomFactor() / 1.25));
    }
}

void EditMediaPicturePane_Picture::scaleToFit()
{
    // Does nothing for a PDF, which starts in the fitting mode of its own view.
    if (m_imageView)
        m_imageView->scaleToFit();
}

void EditMediaPicturePane_Picture::previousPage()
{
    if (!m_pdfView || !m_pdfDocument)
        return;
    const int page = currentPage();
    // The first page has number 0, so there is nothing before it. The current zoom factor is
    // passed along so that the jump does not change it.
    if (page > 0)
        m_pdfView->pageNavigator()->jump(page - 1, QPointF(), m_pdfView->zoomFactor());
}

void EditMediaPicturePane_Picture::nextPage()
{
    if (!m_pdfView || !m_pdfDocument)
        return;
    const int page = currentPage();
    // With three pages, page 1 may go on to page 2, but from page 2 the test is 3 < 3 and the view
    // stays. A document that failed to load has no pages, so no jump happens.
    if (page + 1 < m_pdfDocument->pageCount())
        m_pdfView->pageNavigator()->jump(page + 1, QPointF(), m_pdfView->zoomFactor());
}

QByteArray EditMediaPicturePane_Picture::bytesForSaving() const
{
    if (m_isPDF) {
        const MediaPicture *picture = mediaObject();
        return picture ? picture->pictureData() : QByteArray();
    }
    // The copy is made from the decoded image and not from the stored bytes, so it becomes a PNG
    // whatever format the medium holds. Zoom and regions are not part of it.
    if (!m_imageView || m_imageView->image().isNull())
        return {};
    QByteArray png;
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    if (!m_imageView->image().save(&buffer, "PNG"))
        return {};
    return png;
}

void EditMediaPicturePane_Picture::saveAsFile()
{
    const QByteArray bytes = bytesForSaving();
    if (bytes.isEmpty())
        return;
    const QString suffix = m_isPDF ? u"pdf"_s : u"png"_s;
    MediaEditing::FileRequest request;
    request.kind = MediaEditing::FileRequest::Save;
    request.suffixes = {suffix};
    const QStringList chosen =
        MediaEditing::chooseFiles(contentView() ? contentView()->window() : nullptr, request);
    // No choice means the user gave up, which is not an error and shows no alert.
    if (chosen.isEmpty())
        return;
    QString path = chosen.front();
    // The suffix has to match the bytes. "photo" becomes "photo.png", "photo.PNG" stays as it is,
    // and "photo.jpg" becomes "photo.jpg.png", because the content is a PNG.
    if (QFileInfo(path).suffix().compare(suffix, Qt::CaseInsensitive) != 0)
        path += u"."_s + suffix;
    if (const Result<void> written = MediaEditing::writeFileAtomically(path, bytes); !written) {
        EditingAlert::Request alert;
        alert.message = MediaEditing::string("_EditMediaPicturePane_SaveFailedMessage");
        alert.informative = written.error();
        alert.buttons = {MediaEditing::string("_Common_OKButton")};
        EditingAlert::run(contentView() ? contentView()->window() : nullptr, alert);
    }
}

void EditMediaPicturePane_Picture::openInPreview()
{
    const QByteArray bytes = bytesForSaving();
    if (bytes.isEmpty())
        return;
    // The suffix is ours ("pdf" or "png"), never the one stored with the medium.
    QTemporaryFile file(QDir::tempPath() + (m_isPDF ? u"/arborly-XXXXXX.pdf"_s : u"/arborly-XXXXXX.png"_s));
    // The viewer may read the file long after this function has returned. With automatic removal
    // the file would vanish as soon as the local object is destroyed.
    file.setAutoRemove(false);
    if (!file.open() || file.write(bytes) != bytes.size() || !file.flush())
        return;
    file.close();
    MediaEditing::openFile(file.fileName());
}

EditPictureSheet *EditMediaPicturePane_Picture::editPictureSheet() const
{
    // Locking keeps the sheet alive during the test. A sheet that still exists but has been closed
    // counts as none, so editPicture can open a new one.
    const std::shared_ptr<EditPictureSheet> sheet = m_editPictureSheet.lock();
    return sheet && sheet->isOpen() ? sheet.get() : nullptr;
}

void EditMediaPicturePane_Picture::editPicture()
{
    // The last condition allows one sheet at a time, so two edits of the same picture cannot
    // overwrite each other.
    if (!m_imageView || m_imageView->image().isNull() || editPictureSheet())
        return;
    QWidget *window = contentView() ? contentView()->window() : nullptr;
    if (!window)
        return;
    auto sheet = BaseSheet::create<EditPictureSheet>(m_imageView->image());
    // The sheet keeps itself alive and can outlast this sub view. The guarded pointer turns a late
    // answer into nothing instead of a call on a destroyed object.
    QPointer<EditMediaPicturePane_Picture> self(this);
    sheet->setDelegate([self](const QImage &picture) {
        if (self)
            self->pictureSheetDidAlterPicture(picture);
    });
    // Remembered only when it really opened. Otherwise the local pointer is the last one kept here
    // and is released on return.
    if (sheet->openAsSheetModalForWindow(window))
        m_editPictureSheet = sheet;
}

// Encodes completely before touching the medium, so a null picture or a failed encoding leaves the
// stored bytes as they were.
void EditMediaPicturePane_Picture::pictureSheetDidAlterPicture(const QImage &picture)
{
    MediaPicture *medium = mediaObject();
    if (!medium || picture.isNull())
        return;
    QByteArray png;
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    if (!picture.save(&buffer, "PNG"))
        return;
    // No view is refreshed here. The image view observes "pictureData" and reloads itself, keeping
    // its zoom.
    medium->setPictureData(png);
    if (ObjectContext *context = medium->context())
        context->processPendingChanges();
}
