#pragma once
// The document's bookmarks: the toolbar's pull-down button listing the bookmarked persons, families
// and media, which opens a chosen object's editor as the next pane of the window's path, and the
// sheets that move objects of one kind in and out of the bookmarks. The menu is rebuilt from the
// store at every opening, so bookmarks set anywhere show without being told. Owned by its document.

#include <QImage>
#include <QObject>
#include <QPointer>
#include <QString>

class MyDocument;
class QAction;
class QMenu;
class QToolButton;

class QuickAccessController final : public QObject {
    Q_OBJECT
public:
    explicit QuickAccessController(MyDocument *document);
    ~QuickAccessController() override;

    // A new pull-down button for a toolbar item, which owns it (the toolbar makes a new item at
    // every customisation); the controller keeps the latest one as popUpButton().
    QToolButton *getPopUpButtonForToolbar();
    QToolButton *popUpButton() const;
    // The button's face: "_QuickAccessController_OpenTopItem" with the bookmark badge at 14 by 14.
    static QAction *topLevelMenuItem(QObject *parent);

    // Fills the menu afresh: the headline, the bookmarked objects and the edit item for persons,
    // families and media, in this order, separated by separators. A failed fetch lists nothing of
    // that kind.
    void popUpWillOpen(QMenu *menu);

    // The chosen item's represented object's editor, appended to the path of the document's window;
    // nothing for an item without a live object.
    void openPerson(const QAction *item);
    void openFamily(const QAction *item);
    void openMedia(const QAction *item);
    // The bookmarks sheet of one kind over the button's window; false when it could not open.
    bool editBookmarkedPersons();
    bool editBookmarkedFamilies();
    bool editBookmarkedMedias();

    // A null image answers "BookmarkedIcon.png" itself; otherwise a copy with the badge 10 by 10 in
    // its lower right corner.
    static QImage addBookmarkedImageToLabelImage(const QImage &image);

private:
    void openDescriptionOf(const QAction *item, const QString &paneName, const QString &attribute);
    bool editBookmarks(const QString &entityName);

    MyDocument *m_document; // not owned: the document owns the controller
    QPointer<QToolButton> m_popUpButton;
};
