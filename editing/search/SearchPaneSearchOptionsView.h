#pragma once
// The criteria area of the search pane: a tinted band across its top 50 points and the criteria
// rows stacked below it, 60 points from the top and 32 apart. A row is a label and one or more
// value fields (text, date or label pop-up); it writes its values into the search pane's
// description whenever the user changes them, tells the pane, and reads them back when it is
// placed, so the criteria survive while the description stays in the path.

#include <QList>
#include <QPointer>
#include <QString>
#include <QVariantList>
#include <QVariantMap>
#include <QWidget>

class FunctionPaneDescription;
class ObjectContext;
class QComboBox;
class QLabel;
class QLineEdit;

// What a row needs of the search pane.
class SearchPaneSearchOptionsViewRowDelegate {
public:
    virtual ~SearchPaneSearchOptionsViewRowDelegate() = default;
    virtual FunctionPaneDescription *searchDescription() const = 0;
    virtual void valuesDidChange() = 0;
};

class SearchPaneSearchOptionsViewRow final : public QWidget {
    Q_OBJECT
public:
    static constexpr int rowWidth = 520;
    static constexpr int rowHeight = 32;

    SearchPaneSearchOptionsViewRow(const QString &title, const QString &identifier,
                                   SearchPaneSearchOptionsViewRowDelegate *delegate, bool boldRow);
    ~SearchPaneSearchOptionsViewRow() override;

    QLineEdit *addTextField();
    QLineEdit *addDateField();
    // Filled with the label menu of the context: the no-label entry (no label), then every label by
    // title. An item's data is the label's object-ID text, so a stored choice follows the label
    // itself whatever the titles do.
    QComboBox *addPopupButton(ObjectContext *context);

    const QString &identifier() const { return m_identifier; }
    QLabel *titleLabel() const { return m_label; }
    const QList<QWidget *> &valueFields() const { return m_valueFields; }
    // One value per field: the text as shown, or the chosen label (a null value for none).
    QVariantList fieldValues() const;

    void alignFields();
    void setDefaultValuesToDelegate();
    void readDefaultValuesFromPreferences();
    void changed();

    // "<identifier>_<index>", the description attribute of a field.
    static QString attributeKey(const QString &identifier, int index);

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    QString m_identifier;
    SearchPaneSearchOptionsViewRowDelegate *m_delegate;
    bool m_bold;
    QLabel *m_label;
    QList<QWidget *> m_valueFields;
    QPointer<ObjectContext> m_context;
    bool m_reading = false;
};

class SearchPaneSearchOptionsView final : public QWidget {
    Q_OBJECT
public:
    explicit SearchPaneSearchOptionsView(QWidget *parent = nullptr);
    ~SearchPaneSearchOptionsView() override;

    // 60 plus 32 for every row.
    int requiredHeight() const;
    // Places the row centred below the others and restores its values.
    void addRow(SearchPaneSearchOptionsViewRow *row);
    void removeRows();
    const QList<SearchPaneSearchOptionsViewRow *> &rows() const { return m_rows; }
    // Every row's identifier to its field values.
    QVariantMap allValues() const;

protected:
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    void placeRows();

    QList<SearchPaneSearchOptionsViewRow *> m_rows;
};
