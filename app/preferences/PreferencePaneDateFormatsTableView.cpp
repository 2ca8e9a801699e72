/*
 * Gives the drag of table rows a picture of its own: startDrag takes the dragged data from the
 * model and the picture from dragImageForRows, and starts nothing when no row is selected or the
 * model supplies no data.
 */
#include "app/preferences/PreferencePaneDateFormatsTableView.h"

#include "platform/images/Images.h"

#include <QDrag>
#include <QMimeData>

PreferencePaneDateFormatsTableView::PreferencePaneDateFormatsTableView(QWidget *parent)
    : AquaSelectionTableView(parent)
{
}

QPixmap PreferencePaneDateFormatsTableView::dragImageForRows()
{
    return QPixmap::fromImage(
        Images::imageNamed(QStringLiteral("PreferencePaneDateFormats.png"), QSize(32, 32)));
}

void PreferencePaneDateFormatsTableView::startDrag(Qt::DropActions supportedActions)
{
    const QModelIndexList rows = selectionModel() ? selectionModel()->selectedRows() : QModelIndexList();
    if (rows.isEmpty() || !model())
        return;
    QMimeData *data = model()->mimeData(rows);
    if (!data)
        return;
    auto *drag = new QDrag(this);
    drag->setMimeData(data);
    const QPixmap image = dragImageForRows();
    drag->setPixmap(image);
    // The pointer holds the picture at its centre, so a 32 by 32 picture is held at (16, 16).
    drag->setHotSpot(QPoint(image.width() / 2, image.height() / 2));
    drag->exec(supportedActions, Qt::MoveAction);
}
