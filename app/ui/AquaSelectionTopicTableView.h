#pragma once
// A table whose rows are drawing objects: each row knows its height and draws itself. Two kinds are
// given, a topic heading and a person line (label icon, gender icon, name, birth date); owners
// derive their own from the base row. A delegate decides which rows can be selected (none without
// one) and hears of each selection. The table owns its rows; a row points to its table.

#include "app/ui/AquaSelectionContextualTableView.h"

#include <functional>
#include <memory>
#include <vector>

class AquaSelectionTopicTableView;
class Person;
class QPainter;

class AquaSelectionTopicTableView_BaseRow {
public:
    explicit AquaSelectionTopicTableView_BaseRow(AquaSelectionTopicTableView *tableView);
    virtual ~AquaSelectionTopicTableView_BaseRow();

    AquaSelectionTopicTableView *tableView() const { return m_tableView; }
    virtual double height() const; // 16
    // The base draws the short shadow at the top when asked.
    virtual void drawInRect(QPainter &painter, const QRectF &rect) const;
    void setDrawTopOverhangShadow(bool draw) { m_drawTopOverhangShadow = draw; }
    bool drawTopOverhangShadow() const { return m_drawTopOverhangShadow; }

private:
    AquaSelectionTopicTableView *m_tableView;
    bool m_drawTopOverhangShadow = false;
};

class AquaSelectionTopicTableView_TopicRow final : public AquaSelectionTopicTableView_BaseRow {
public:
    AquaSelectionTopicTableView_TopicRow(AquaSelectionTopicTableView *tableView, const QString &title);
    const QString &title() const { return m_title; }
    double height() const override; // 14
    void drawInRect(QPainter &painter, const QRectF &rect) const override;

private:
    QString m_title;
};

class AquaSelectionTopicTableView_PersonRow final : public AquaSelectionTopicTableView_BaseRow {
public:
    // One drawn piece of the person line: an image at a size, or plain text in a style.
    struct Piece {
        QImage image;
        QSizeF imageSize;
        QString text;
        bool small = false; // 8 points, grey, raised a point more
    };

    AquaSelectionTopicTableView_PersonRow(AquaSelectionTopicTableView *tableView, Person *person);
    Person *person() const { return m_person; }
    double height() const override; // 19
    void drawInRect(QPainter &painter, const QRectF &rect) const override;
    // The line drawn for the person: label icon and a blank, gender icon, " name", then "  ", the
    // birth icon and the birth date when the person has one.
    static std::vector<Piece> stringWithGenderForPerson(const Person *person);

private:
    Person *m_person; // owned by its context
};

class AquaSelectionTopicTableView final : public AquaSelectionContextualTableView {
    Q_OBJECT
public:
    struct Delegate {
        // Whether the row may be selected; without it no row can be.
        std::function<bool(AquaSelectionTopicTableView_BaseRow *row)> shouldSelectRow;
        // The selected row, or nullptr when no valid row is selected.
        std::function<void(AquaSelectionTopicTableView_BaseRow *row)> selectedRow;
    };

    explicit AquaSelectionTopicTableView(QWidget *parent = nullptr);
    ~AquaSelectionTopicTableView() override;

    // Replaces every row and leaves none selected.
    void setItems(std::vector<std::unique_ptr<AquaSelectionTopicTableView_BaseRow>> items);
    const std::vector<std::unique_ptr<AquaSelectionTopicTableView_BaseRow>> &items() const { return m_items; }
    // The rows changed what they show: each row's height is asked again and all rows redraw.
    void reloadData();
    void setTopicTableViewDelegate(Delegate delegate) { m_delegate = std::move(delegate); }
    // The table asks nothing more of its delegate (while its owner replaces the pane around it).
    void removeDelegateAndDataSource();

protected:
    QItemSelectionModel::SelectionFlags selectionCommand(const QModelIndex &index,
                                                         const QEvent *event) const override;

private:
    class RowsModel;
    bool mayBeSelected(int row) const;
    void applyRowHeights();
    void selectionDidChange();

    std::vector<std::unique_ptr<AquaSelectionTopicTableView_BaseRow>> m_items;
    Delegate m_delegate;
    RowsModel *m_model;
};
