#pragma once
// The program's list table: it draws its selected rows itself, a blue gradient with white text
// while it has the keyboard focus and a grey one with dark text otherwise (unless asked to stay
// blue), the row being edited always with dark text, and Return works like a double click when a
// double action is set.

#include <QTableView>

#include <functional>

class AquaSelectionTableView : public QTableView {
    Q_OBJECT
public:
    using Action = std::function<void(AquaSelectionTableView *table)>;

    explicit AquaSelectionTableView(QWidget *parent = nullptr);
    ~AquaSelectionTableView() override;

    // true (the default): selected rows turn grey while the table does not have the focus.
    void setUseAlternateColorIfNotFirstResponder(bool use);
    bool useAlternateColorIfNotFirstResponder() const { return m_useAlternate; }
    // What a double click and Return do; none by default.
    void setDoubleAction(Action action) { m_doubleAction = std::move(action); }
    bool hasDoubleAction() const { return static_cast<bool>(m_doubleAction); }

    // Whether selected rows are drawn as focused (blue, white text) right now.
    bool drawsSelectionAsFocused() const;
    // The gradient ends of the selection: top and bottom.
    QColor selectionTopColor() const;
    QColor selectionBottomColor() const;
    // Whether the row holds the cell being edited.
    bool isEditingRow(int row) const;

protected:
    void keyPressEvent(QKeyEvent *event) override;
    void focusInEvent(QFocusEvent *event) override;
    void focusOutEvent(QFocusEvent *event) override;

private:
    bool m_useAlternate = true;
    Action m_doubleAction;
};
