#pragma once
// The picture of the picture editor, zoomable inside scroll bars, with the region of every linked
// object that has one (a face in a group photo) drawn over it and labelled with the object's name.
// A click selects a region, dragging its inside moves it, dragging a corner handle resizes it and
// Delete (or Backspace) removes it from its link; each drag is one undo step. The view follows the
// model: it observes the picture's links, their regions and the picture's bytes, and redraws or
// reloads when they change.
//
// Coordinates: the view's frame is the scaled picture or the visible area, whichever is larger
// along each axis, with the picture centred where the frame is larger; frame points are Qt's
// (y downward) and regions are stored in picture fractions from the lower-left corner.

#include <QAbstractScrollArea>
#include <QImage>
#include <QList>
#include <QPointer>

class MediaPicture;
class MediaRelation;
class MediaRelationAssignmentPicture;
class ObjectContext;

class EditMediaPicturePane_Picture_ImageView final : public QAbstractScrollArea {
    Q_OBJECT
public:
    // The picture may be nullptr (nothing shown, nothing observed); it belongs to its context. An
    // image the caller decoded already saves decoding it again.
    explicit EditMediaPicturePane_Picture_ImageView(MediaPicture *picture, QImage decoded = {},
                                                    QWidget *parent = nullptr);
    ~EditMediaPicturePane_Picture_ImageView() override;

    MediaPicture *mediaPicture() const { return m_mediaPicture; }
    // Holds the picture and decodes its image afresh (also to reload the held one after its bytes
    // changed), keeping the zoom.
    void setMediaPicture(MediaPicture *picture);
    const QImage &image() const { return m_image; }

    double scaling() const { return m_scaling; }
    // Clamped to 1/32 … 32; the picture point in the middle of the visible area stays there. Ends
    // fit mode.
    void setScaling(double scaling);
    // 95 % of the zoom that fits the picture into the view, and fit mode: while it lasts the zoom
    // follows the view's size.
    void scaleToFit();
    bool isScaleToFit() const { return m_scaleToFit; }
    static double clampedScaling(double scaling);

    // The part of the picture (in its pixels, y downward) that the visible area shows now.
    QRectF visibleImageRect() const;
    // Geometry in frame points.
    QSizeF scaledSize() const;
    QSize frameSize() const;
    QRectF pictureRect() const;
    // The region of the assignment; (-1, -1, -1, -1) for an empty one.
    QRectF rectForMediaRelatationAssignment(const MediaRelationAssignmentPicture *assignment) const;
    // The 32 by 32 square of a corner handle (0 lower-left … 3 upper-left); outside the picture for
    // other sectors.
    QRectF rectForSectorAndMediaRelatationAssignment(int sector,
                                                     const MediaRelationAssignmentPicture *assignment) const;
    // Between the visible area's points (viewport) and frame points.
    QPointF frameOrigin() const;

    MediaRelationAssignmentPicture *selectedAssignment() const;
    int clickedSector() const { return m_clickedSector; }
    // The picture's links in the order regions are drawn and hit.
    const QList<MediaRelation *> &observedRelations() const { return m_observedRelations; }
    // Whether a region shows a label (it is wider than 32 points and its object has a name).
    bool drawsLabelForAssignment(const MediaRelationAssignmentPicture *assignment) const;

protected:
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void scrollContentsBy(int dx, int dy) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void hideEvent(QHideEvent *event) override;

private:
    void observe();
    void stopObserving();
    void updateFrameSize();
    QPointF fractionOfFramePoint(const QPointF &point) const;
    QRectF invalidationRect(const MediaRelationAssignmentPicture *assignment) const;
    void invalidate(const QRectF &frameRect);
    void drawMediaRelationAssignments(QPainter &painter);
    void endDrag();
    void deleteSelectedAssignment();

    MediaPicture *m_mediaPicture = nullptr; // the context's
    QPointer<ObjectContext> m_context;
    QImage m_image;
    QImage m_scaledImage; // the picture at a zoom below 1, made once per zoom
    double m_scaledImageScaling = 0;
    double m_scaling = 1.0;
    bool m_scaleToFit = false;
    QList<MediaRelation *> m_observedRelations;
    QList<quint64> m_observerTokens;
    MediaRelationAssignmentPicture *m_selectedAssignment = nullptr; // the context's
    int m_clickedSector = -1;
    QPointF m_clickDelta; // in picture fractions
    bool m_dragGroupOpen = false;
};
