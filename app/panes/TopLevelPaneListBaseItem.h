#pragma once
// A row of the sidebar that draws itself: a category header or a function item. Holds the row's
// persistent identifier, its title and the sidebar controller (not owned).

#include <QObject>
#include <QString>

class QPainter;
class QRect;
class TopLevelPaneListController;

class TopLevelPaneListBaseItem : public QObject {
    Q_OBJECT
public:
    TopLevelPaneListBaseItem(const QString &displayName, TopLevelPaneListController *controller);
    ~TopLevelPaneListBaseItem() override;

    const QString &displayName() const { return m_displayName; }
    void setDisplayName(const QString &name) { m_displayName = name; }
    const QString &identifier() const { return m_identifier; }
    void setIdentifier(const QString &identifier) { m_identifier = identifier; }
    TopLevelPaneListController *controller() const { return m_controller; }

    virtual int rowHeight() const;
    // Draws the row into its rectangle; the base draws nothing.
    virtual void drawInRect(QPainter &painter, const QRect &rect, bool isSelected, int rowIndex);
    // One step of the row's animation with the eased value; the base does nothing.
    virtual void setAnimationProgress(double value);

protected:
    // Asks the sidebar to redraw this row.
    void redrawRow();

private:
    QString m_displayName;
    QString m_identifier;
    TopLevelPaneListController *m_controller;
};
