#pragma once
// The list of the date-format pane: a dragged row shows the pane's icon.

#include "app/ui/AquaSelectionTableView.h"

class PreferencePaneDateFormatsTableView final : public AquaSelectionTableView {
    Q_OBJECT
public:
    explicit PreferencePaneDateFormatsTableView(QWidget *parent = nullptr);

    // The image a drag of rows shows: "PreferencePaneDateFormats.png".
    static QPixmap dragImageForRows();

protected:
    void startDrag(Qt::DropActions supportedActions) override;
};
