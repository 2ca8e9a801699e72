#pragma once
// The relatives browser: a two-dimensional OpenGL view that shows a start person as a card in the
// middle row, ancestors in rows above and descendants in rows below, all joined by lines. The user
// pans by dragging or scrolling, selects a card with a click and re-centres the view on another
// person with a double click. The family wizard and the editors' quick-navigation sub view embed
// it; they set its settings, its delegate and, when it should follow document changes by itself,
// its object context.
//
// Layout coordinates: one unit is one point, x to the right, y downwards; the view shows the
// rectangle whose top-left corner is currentViewPosition, glided towards targetViewPosition on
// every tick. The rows are built around x = 0 (ExplorationView_Generation.cpp).
//
// The view owns its rows; rows, the used list, the start card and the selection share the cards;
// lines point to cards and are emptied of a card before it goes. Main thread only.

#include "gl/engine/views/GLEngineString.h"
#include "gl/engine/views/GLEngineView.h"
#include "platform/store/ObjectContext.h"

#include <QHash>
#include <QImage>
#include <QPointF>
#include <QPointer>
#include <QRectF>
#include <QSet>

#include <functional>
#include <memory>
#include <optional>
#include <vector>

class ExplorationViewConnectionLine;
class ExplorationViewPerson;
class ExplorationViewPersonRow;
class Family;
class GLEngineTexture;
class Person;

class ExplorationView : public GLEngineView {
    Q_OBJECT
public:
    // The optional callbacks of the owner; an empty one is a message the owner does not answer.
    // Each gets the card concerned (its person() is the document's person).
    struct Delegate {
        // After every setSelectedPerson, also when the same card or none is set again.
        std::function<void(ExplorationViewPerson *card)> selectedPersonDidChange;
        // A single click on a card that did not handle it (selection off).
        std::function<void(ExplorationViewPerson *card)> unhandledClickOnPerson;
        // A double click on a card that did not handle it (jumping off).
        std::function<void(ExplorationViewPerson *card)> unhandledDoubleClickOnPerson;
        // A double click regenerated the view around the card, now the start card.
        std::function<void(ExplorationViewPerson *card)> generatedViewForPerson;
    };
    // What the plus button of the selected card (or a right click on any card) sends.
    using PlusButtonAction = std::function<void(ExplorationViewPerson *card)>;

    explicit ExplorationView(QWidget *parent = nullptr);
    ~ExplorationView() override;

    // Whether this platform makes OpenGL contexts (not so on the offscreen platform of widget
    // tests): owners show an empty place instead of a view that cannot draw. Asked once.
    static bool isAvailable();

    // Settings: a setter only stores the value. Levels, the non-direct switch and the distance count
    // from the next generation, the picture switch for cards made or rebuilt afterwards, the rest
    // at once.
    bool jumpToOtherPersonsOnDoubleClick() const { return m_jumpToOtherPersonsOnDoubleClick; }
    void setJumpToOtherPersonsOnDoubleClick(bool jump) { m_jumpToOtherPersonsOnDoubleClick = jump; }
    bool selectsPersonsOnSingleClick() const { return m_selectsPersonsOnSingleClick; }
    void setSelectsPersonsOnSingleClick(bool selects) { m_selectsPersonsOnSingleClick = selects; }
    int parentsGenerationsLevel() const { return m_parentsGenerationsLevel; }
    void setParentsGenerationsLevel(int level) { m_parentsGenerationsLevel = level; }
    int childsGenerationsLevel() const { return m_childsGenerationsLevel; }
    void setChildsGenerationsLevel(int level) { m_childsGenerationsLevel = level; }
    bool showNonDirectlyRelatedPersons() const { return m_showNonDirectlyRelatedPersons; }
    void setShowNonDirectlyRelatedPersons(bool show) { m_showNonDirectlyRelatedPersons = show; }
    float personDistance() const { return m_personDistance; }
    void setPersonDistance(float distance) { m_personDistance = distance; }
    bool showsMediaPicturesForPersons() const { return m_showsMediaPicturesForPersons; }
    void setShowsMediaPicturesForPersons(bool shows) { m_showsMediaPicturesForPersons = shows; }
    // 0 colours cards by gender, anything else by row.
    int personColoringMode() const { return m_coloringMode; }
    void setPersonColoringMode(int mode) { m_coloringMode = mode; }
    float animationSpeed() const { return m_animationSpeed; }
    void setAnimationSpeed(float speed) { m_animationSpeed = speed; }
    const Delegate &delegate() const { return m_delegate; }
    void setDelegate(Delegate delegate) { m_delegate = std::move(delegate); }
    bool hasPlusButtonAction() const { return bool(m_plusButtonAction); }
    void setPlusButtonAction(PlusButtonAction action) { m_plusButtonAction = std::move(action); }
    // Sends the plus action for the card; nothing without one.
    void sendPlusButtonAction(ExplorationViewPerson *card);

    // The document's context (not owned); its processed changes reach checkForUpdate.
    void setManagedObjectContext(ObjectContext *context);
    ObjectContext *managedObjectContext() const { return m_context; }
    // A changed family regenerates around the start card's person, once. A deleted person whose
    // card is shown regenerates too, and the view clears when it was the start person: cards of
    // deleted persons never stay. Persons' own changes reach their cards directly.
    void checkForUpdate(const ObjectContext::Changes &changes);

    void setSelectedPerson(ExplorationViewPerson *card);
    ExplorationViewPerson *selectedPerson() const { return m_selectedPerson.get(); }
    ExplorationViewPerson *getStartPerson() const { return m_startPerson.get(); }
    const std::vector<std::unique_ptr<ExplorationViewPersonRow>> &personRows() const { return m_personRows; }
    const std::vector<std::unique_ptr<ExplorationViewConnectionLine>> &connectionLines() const
    {
        return m_connectionLines;
    }
    // Every card the last generation used, in the order it came to them.
    const std::vector<std::shared_ptr<ExplorationViewPerson>> &usedPersons() const
    {
        return m_usedPersonsDuringGeneration;
    }

    QPointF currentViewPosition() const { return m_currentViewPosition; }
    void setCurrentViewPosition(QPointF position) { m_currentViewPosition = position; }
    QPointF targetViewPosition() const { return m_targetViewPosition; }
    void setTargetViewPosition(QPointF position) { m_targetViewPosition = position; }
    // The target centres the rectangle of all cards (or the layout origin without cards).
    void centerView();
    // The target centres the card's target position; nullptr centres all cards.
    void centerViewForPerson(ExplorationViewPerson *card);
    // The union of the 100 × 100 squares around every card's target; empty without cards.
    QRectF rectForAllPersons() const;

    void addConnectionLine(std::unique_ptr<ExplorationViewConnectionLine> line);
    QList<ExplorationViewConnectionLine *>
    findConnectionLinesForPerson(const ExplorationViewPerson *card) const;
    // The first line of the type whose top cards hold every card given.
    ExplorationViewConnectionLine *
    findConnectionLineForTopPersons(const QList<ExplorationViewPerson *> &cards, int type) const;
    // The divorce icon (divorce or annulment) or the marriage icon of the family, made once per view;
    // nullptr when it has neither event or the icon is missing.
    std::shared_ptr<GLEngineTexture> iconTextureForFamilyParentsConnection(const Family *family);
    // Bold system font of 12, white, centred.
    GLEngineTextAttributes nameFontAttributes() const;

    // The pointer in layout coordinates, read outside the event stream.
    QPointF mousePosition() const;
    // A point of the view (Qt's, y down from the top) in layout coordinates, at the current position.
    QPointF convertViewPointToGLCoordinates(QPointF point) const;

    // Generation (ExplorationView_Generation.cpp).
    // Rebuilds the layout around the person, reusing the cards of persons that stay; nullptr clears.
    void generateViewForPerson(Person *person);
    void removeAllPersons();
    // Drops the cards the last generation did not use.
    void removeUnusedPersons();
    // The person's card, made at (0, 0) when there is none; added to the used list.
    ExplorationViewPerson *viewPersonForPerson(Person *person);
    // The card shown for the person, nullptr when none: one card per person, looked up by person.
    ExplorationViewPerson *findViewPersonForPerson(const Person *person) const;
    bool isPersonPresent(const Person *person) const;
    int distanceOfRow(const ExplorationViewPersonRow *row, const ExplorationViewPersonRow *other) const;
    void addUsedPersonDuringGeneration(ExplorationViewPerson *card);
    // The start row, made when missing.
    ExplorationViewPersonRow *getStartRow();
    // The row above (below), made at the edge; nullptr for nullptr or a row not in the view.
    ExplorationViewPersonRow *getRowAboveRow(ExplorationViewPersonRow *row);
    ExplorationViewPersonRow *getRowBelowRow(ExplorationViewPersonRow *row);
    // -1 for a row not in the view.
    int indexOfRow(const ExplorationViewPersonRow *row) const;
    // How many generations ran since the view was made (tests tell a regeneration from a card
    // update by it).
    int generationCount() const { return m_generationCount; }

    // The rows keep their cards here while they are shown; the card ↔ person map follows.
    void personJoinedRow(ExplorationViewPerson *card);
    void personLeftRow(ExplorationViewPerson *card);

    // Engine hooks.
    void handle(float seconds) override;
    void draw() override;
    bool shouldCallHandleWhenNotVisible() const override { return false; }
    void removeAllTextures() override;
    // The background of the picture (the title-bar colour, dark at the top).
    void drawBackground();
    // Gives every card's name without a texture its texture (draw does, before the cards).
    void makeNameTextures();

Q_SIGNALS:
    // "selectedPerson" changed (also to the same card).
    void selectedPersonChanged();

protected:
    void mousePressEvent(QMouseEvent *event) override;
    void mouseDoubleClickEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void wheelEvent(QWheelEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    // The card visit of a press: the first click count or a further one (ExplorationView_Events.cpp).
    bool visitCardsForClick(QMouseEvent *event, bool doubleClick);

    std::vector<std::unique_ptr<ExplorationViewPersonRow>> m_personRows;
    std::vector<std::shared_ptr<ExplorationViewPerson>> m_usedPersonsDuringGeneration;
    QSet<const ExplorationViewPerson *> m_usedSet;
    // The card of each person while it is in a row.
    QHash<const Person *, ExplorationViewPerson *> m_cardsByPerson;
    ExplorationViewPersonRow *m_startPersonRow = nullptr;
    std::shared_ptr<ExplorationViewPerson> m_startPerson;
    std::shared_ptr<ExplorationViewPerson> m_selectedPerson;
    std::vector<std::unique_ptr<ExplorationViewConnectionLine>> m_connectionLines;
    // The children lines of type 0 by each of their top cards, for the generation's lookups.
    QHash<const ExplorationViewPerson *, QList<ExplorationViewConnectionLine *>> m_childrenLinesByTopCard;
    QPointF m_currentViewPosition{0.0, 0.0};
    QPointF m_targetViewPosition{0.0, 0.0};
    QPointF m_lastDragPoint;
    std::optional<QPointF> m_tickMousePosition; // while the cards tick
    // The pictures of the names made so far, by look, shared by the cards: a card made again for a
    // person (a new generation after the view was cleared) uploads its name without rendering it.
    // Bounded; emptied with the textures.
    QHash<QString, QImage> m_nameTextureImages;

    Delegate m_delegate;
    PlusButtonAction m_plusButtonAction;
    bool m_jumpToOtherPersonsOnDoubleClick = true;
    bool m_selectsPersonsOnSingleClick = true;
    int m_parentsGenerationsLevel = 1;
    int m_childsGenerationsLevel = 1;
    bool m_showNonDirectlyRelatedPersons = false;
    float m_personDistance = 100.0f;
    bool m_showsMediaPicturesForPersons = false;
    int m_coloringMode = 0;
    float m_animationSpeed = 1.0f;
    int m_generationCount = 0;
    QPointer<ObjectContext> m_context;
    ObjectContext::Token m_changeObserver = 0;
};
