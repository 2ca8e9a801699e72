#pragma once
// The sidebar's outline view: paints the sidebar background in the user's sidebar colour, the
// selection gradient of the selected row, and lets each row's item draw itself.

#include <QTreeView>

class TopLevelPaneListController;

class TopLevelPaneListOutlineView final : public QTreeView {
    Q_OBJECT
public:
    explicit TopLevelPaneListOutlineView(TopLevelPaneListController *controller, QWidget *parent = nullptr);
    ~TopLevelPaneListOutlineView() override;

    TopLevelPaneListController *topLevelPaneListController() const { return m_controller; }
    // The sidebar colour: the setting "functionsListBackgroundColor", a light blue when absent.
    static QColor functionsListBackgroundColor();
    int backgroundRepaints() const { return m_backgroundRepaints; }

protected:
    void paintEvent(QPaintEvent *event) override;
    void drawRow(QPainter *painter, const QStyleOptionViewItem &option,
                 const QModelIndex &index) const override;
    void drawBranches(QPainter *, const QRect &, const QModelIndex &) const override {}
    // A click on a row that cannot be selected (a category) keeps the current selection.
    QItemSelectionModel::SelectionFlags selectionCommand(const QModelIndex &index,
                                                         const QEvent *event = nullptr) const override;

private:
    void drawBackground(QPainter &painter);

    TopLevelPaneListController *m_controller;
    quint64 m_colorObservation = 0;
    int m_backgroundRepaints = 0;
};
