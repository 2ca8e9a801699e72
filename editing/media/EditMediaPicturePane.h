#pragma once
// The editor of one picture medium, a bitmap picture or a PDF document: its standard information,
// the picture (zoomable, saved as a copy, opened in the desktop's viewer; a PDF page by page), and
// the shared sub views (relations, notes, labels, sources, change date) that find the medium through
// the provider answers.

#include "editing/media/EditMediaPane.h"
#include "editing/media/EditMediaPicturePane_Picture_ImageView.h"

#include <QAbstractScrollArea>
#include <QByteArray>
#include <QImage>
#include <QLabel>
#include <QPdfView>
#include <QPointer>

#include <memory>

class ButtonBarButton;
class EditPictureSheet;
class MediaPicture;
class QPdfDocument;
class QPdfView;
class QTemporaryFile;

class EditMediaPicturePane final : public EditMediaPane {
    Q_OBJECT
public:
    explicit EditMediaPicturePane(std::shared_ptr<FunctionPaneDescription> description);
    ~EditMediaPicturePane() override;

    static QString displayNameWithDescription(const FunctionPaneDescription &description);
    static QImage displayIconWithDescription(const FunctionPaneDescription &description);
    QString nibName() const override { return QStringLiteral("EditMediaPicturePane.nib"); }
    QString nameForSavingPreferences() const override { return QStringLiteral("EditMediaPicturePaneV3"); }
    // No regions on a PDF shown in the picture sub view.
    bool canUseMediaRelationAssignments() const override;

protected:
    QList<SubViewPlace> subViewPlaces() const override;
};

class EditMediaPicturePane_StandardInfo final : public EditMediaStandardInfo {
    Q_OBJECT
public:
    EditMediaPicturePane_StandardInfo() : EditMediaStandardInfo(94) {}
    static QString subViewDisplayName();
    QString nibName() const override { return QStringLiteral("EditMediaPicturePane_StandardInfo.nib"); }
};

class EditMediaPicturePane_Picture final : public BaseFunctionPaneContainerSubViewController {
    Q_OBJECT
public:
    EditMediaPicturePane_Picture();
    ~EditMediaPicturePane_Picture() override;

    static QString subViewDisplayName();
    static bool canClose() { return false; }
    QString nibName() const override { return QStringLiteral("EditMediaPicturePane_Picture.nib"); }
    bool drawBackgroundWithGradient() const override { return true; }
    QVariant defaultValueForKey(const QString &key) const override;
    void populateBottomButtonBar() override;

    MediaPicture *mediaObject() const;
    bool isPDF() const { return m_isPDF; }
    EditMediaPicturePane_Picture_ImageView *imageView() const { return m_imageView; }
    QPdfView *pdfView() const { return m_pdfView; }
    QPdfDocument *pdfDocument() const { return m_pdfDocument; }
    // Shown instead of the picture when stored bytes cannot be shown, saying why; nullptr else.
    QLabel *problemLabel() const { return m_problemLabel; }
    int currentPage() const;

    void magnifyPlus();
    void magnifyMinus();
    void scaleToFit();
    void previousPage();
    void nextPage();
    // Asks for a file ("pdf" for a PDF, else "png") and writes the copy at once or not at all; a
    // failed write is shown in an alert.
    void saveAsFile();
    // Writes the copy to a new temporary file and opens it in the desktop's viewer.
    void openInPreview();
    // Opens the picture editing sheet on the shown picture.
    void editPicture();
    // Stores the edited picture as PNG bytes; the picture view reloads from them.
    void pictureSheetDidAlterPicture(const QImage &picture);
    // The picture editing sheet while it is open; nullptr otherwise.
    EditPictureSheet *editPictureSheet() const;
    // The bytes a copy holds: the stored PDF unchanged, or the picture as PNG; empty when the
    // bytes are neither.
    QByteArray bytesForSaving() const;

    ButtonBarButton *buttonWithToolTipKey(const char *key) const;

protected:
    QWidget *buildContentView(const QString &nibName) override;

private:
    void loadPicture();

    bool m_isPDF = false;
    QPointer<EditMediaPicturePane_Picture_ImageView> m_imageView;
    QPointer<QPdfView> m_pdfView;
    QPdfDocument *m_pdfDocument = nullptr; // a child of the sub view
    QPointer<QLabel> m_problemLabel;
    std::unique_ptr<QTemporaryFile> m_pdfFile; // the document's file while it is shown
    QList<QPair<QString, QPointer<ButtonBarButton>>> m_buttons;
    std::weak_ptr<EditPictureSheet> m_editPictureSheet; // keeps itself while open
};
