/*
 * Runs the exploration view's ticks and drawing, moves its visible part, answers document changes
 * and looks up lines and icons. On a tick, handle glides the current position towards the target
 * and lets the rows animate; draw then paints background, lines and cards from that position.
 * Document changes come through an observer, wait in the event queue and reach checkForUpdate,
 * which decides whether generateViewForPerson must build the rows anew. Lines and lookup tables
 * hold bare pointers to cards that others keep alive, so the order of clearing matters.
 */
#include "gl/exploration/views/ExplorationView.h"

#include "gl/engine/GLEngineGL.h"
#include "gl/engine/GLEngineTexture.h"
#include "gl/engine/views/GLEngineString.h"
#include "gl/exploration/ExplorationGeometry.h"
#include "gl/exploration/views/ExplorationViewConnectionLine.h"
#include "gl/exploration/views/ExplorationViewPerson.h"
#include "gl/exploration/views/ExplorationViewPersonRow.h"
#include "model/Family.h"
#include "model/FamilyEvent.h"
#include "model/Person.h"
#include "platform/appearance/ColorAdditions.h"

#include <QCursor>
#include <QFont>
#include <QOpenGLContext>

#include <algorithm>

using ExplorationGeometry::rnd;

ExplorationView::ExplorationView(QWidget *parent) : GLEngineView(parent)
{
    setObjectName(QStringLiteral("explorationView"));
    // Without tracking, Qt reports pointer moves only while a button is held.
    setMouseTracking(true);
    // There are no rows yet, so the target becomes minus half the view's size, which puts the
    // layout origin in the middle.
    centerView();
}

ExplorationView::~ExplorationView()
{
    // No callback reaches a dying owner; no change reaches a dying view.
    m_delegate = {};
    m_plusButtonAction = {};
    if (m_context && m_changeObserver)
        m_context->removeChangeObserver(m_changeObserver);
    m_changeObserver = 0;
    // OpenGL textures can be deleted only with their context current; a view that was never set up
    // has no context.
    if (context())
        makeCurrent();
    m_startPerson.reset();
    // Lines go while the used list still holds the cards they point to. The map's pointers to
    // these lines dangle from here until it is cleared on the next step, so nothing may look a
    // line up in between.
    m_connectionLines.clear();
    m_childrenLinesByTopCard.clear();
    for (const auto &card : m_usedPersonsDuringGeneration)
        card->deleteTextures();
    // The delegate is already empty, so only the signal goes out.
    setSelectedPerson(nullptr);
    m_usedPersonsDuringGeneration.clear();
    m_usedSet.clear();
    m_personRows.clear();
    m_cardsByPerson.clear();
    if (context())
        doneCurrent();
}

bool ExplorationView::isAvailable()
{
    // The static keeps the first answer for the life of the program, so the probe context is made
    // a single time.
    static const bool available = [] {
        QOpenGLContext probe;
        return probe.create();
    }();
    return available;
}

void ExplorationView::sendPlusButtonAction(ExplorationViewPerson *card)
{
    if (m_plusButtonAction)
        m_plusButtonAction(card);
}

void ExplorationView::setManagedObjectContext(ObjectContext *context)
{
    // The old observer is taken off first, or the view would go on hearing the previous document.
    // m_context turns null by itself when that context is destroyed, and then there is nothing to
    // take off.
    if (m_context && m_changeObserver)
        m_context->removeChangeObserver(m_changeObserver);
    m_changeObserver = 0;
    m_context = context;
    if (!context)
        return;
    QPointer<ExplorationView> self(this);
    m_changeObserver = context->addChangeObserver([self](const ObjectContext::Changes &changes) {
        // Deferred: the handler may not change observers, and a regeneration does. A generation
        // that ran meanwhile (the owner moving the view to a new person) saw the change already.
        if (!self)
            return;
        // If the count is 4 here and a generation raises it to 5 before the queued call runs, the
        // call does nothing.
        const int generationAtChange = self->m_generationCount;
        QMetaObject::invokeMethod(
            self,
            [self, changes, generationAtChange] {
                if (self && self->m_generationCount == generationAtChange)
                    self->checkForUpdate(changes);
            },
            Qt::QueuedConnection);
    });
}

// Gathers what happened over the whole batch first, so that ten changed families cause one
// generation and not ten.
void ExplorationView::checkForUpdate(const ObjectContext::Changes &changes)
{
    if (!m_startPerson)
        return;
    bool familyChanged = false;
    bool shownPersonDeleted = false;
    for (const QList<ManagedObject *> *list : {&changes.inserted, &changes.updated, &changes.deleted}) {
        for (ManagedObject *object : *list) {
            if (dynamic_cast<Family *>(object))
                familyChanged = true;
        }
    }
    for (ManagedObject *object : changes.deleted) {
        if (auto *person = dynamic_cast<Person *>(object)) {
            // Done before the decision to regenerate, so a deleted person is deselected even when
            // nothing else in the batch concerns the view.
            if (m_selectedPerson && m_selectedPerson->person() == person)
                setSelectedPerson(nullptr);
            if (m_cardsByPerson.contains(person))
                shownPersonDeleted = true;
        }
    }
    if (!familyChanged && !shownPersonDeleted)
        return;
    Person *start = m_startPerson->person();
    // Passing nullptr clears the view, since a deleted person cannot be the centre of a new
    // layout.
    generateViewForPerson(start->isDeleted() ? nullptr : start);
}

void ExplorationView::setSelectedPerson(ExplorationViewPerson *card)
{
    // The card must already be owned by a shared_ptr, or shared_from_this throws. The member is
    // set before the signal and the callback, so both find the new selection in selectedPerson().
    m_selectedPerson = card ? card->shared_from_this() : nullptr;
    Q_EMIT selectedPersonChanged();
    if (m_delegate.selectedPersonDidChange)
        m_delegate.selectedPersonDidChange(card);
}

void ExplorationView::centerView()
{
    const QRectF r = rectForAllPersons();
    // Only the target moves; handle glides the view there. Without cards an 800 × 600 view gets
    // (-400, -300).
    m_targetViewPosition =
        QPointF(rnd(r.x() + r.width() * 0.5 - width() * 0.5), rnd(r.y() + r.height() * 0.5 - height() * 0.5));
}

void ExplorationView::centerViewForPerson(ExplorationViewPerson *card)
{
    if (!card) {
        centerView();
        return;
    }
    // The place the card is heading for, not where its animation has it now, so the view does not
    // end up beside it.
    const QPointF target = card->targetPosition();
    m_targetViewPosition = QPointF(rnd(target.x() - width() * 0.5), rnd(target.y() - height() * 0.5));
}

QRectF ExplorationView::rectForAllPersons() const
{
    QRectF all;
    bool first = true;
    for (const auto &row : m_personRows) {
        for (const auto &card : row->explorationViewPersons()) {
            // Cards at (0, 0) and (100, -125) give squares whose union starts at (-50, -175) and
            // measures 200 × 225.
            const QRectF square(card->targetPosition() - QPointF(50, 50), QSizeF(100, 100));
            all = first ? square : all.united(square);
            first = false;
        }
    }
    return all;
}

void ExplorationView::addConnectionLine(std::unique_ptr<ExplorationViewConnectionLine> line)
{
    // Indexed before the move below empties the pointer. The index takes the top cards as they are
    // now, so a line needs them before it is added. The stored pointers stay good as the vector
    // grows, because only the unique_ptrs move.
    if (line->type() == ExplorationViewConnectionLine::childrenLine) {
        for (ExplorationViewPerson *top : line->topPersons())
            m_childrenLinesByTopCard[top].append(line.get());
    }
    m_connectionLines.push_back(std::move(line));
}

QList<ExplorationViewConnectionLine *>
ExplorationView::findConnectionLinesForPerson(const ExplorationViewPerson *card) const
{
    QList<ExplorationViewConnectionLine *> lines;
    for (const auto &line : m_connectionLines) {
        if (line->topPersons().contains(card) || line->bottomPersons().contains(card))
            lines.append(line.get());
    }
    return lines;
}

ExplorationViewConnectionLine *
ExplorationView::findConnectionLineForTopPersons(const QList<ExplorationViewPerson *> &cards, int type) const
{
    const auto holdsAll = [&cards](const ExplorationViewConnectionLine *line) {
        // The line may have further top cards. An empty list fits any line, so the search then
        // returns the first of the type.
        return std::all_of(cards.begin(), cards.end(),
                           [line](ExplorationViewPerson *card) { return line->topPersons().contains(card); });
    };
    // Children lines are looked up through their first card, among the few lines it tops.
    if (type == ExplorationViewConnectionLine::childrenLine && !cards.isEmpty()) {
        // A card that tops no children line yields an empty list, and the search ends with
        // nullptr.
        for (ExplorationViewConnectionLine *line : m_childrenLinesByTopCard.value(cards.front()))
            if (holdsAll(line))
                return line;
        return nullptr;
    }
    for (const auto &line : m_connectionLines)
        if (line->type() == type && holdsAll(line.get()))
            return line.get();
    return nullptr;
}

std::shared_ptr<GLEngineTexture> ExplorationView::iconTextureForFamilyParentsConnection(const Family *family)
{
    if (!family)
        return nullptr;
    const int divorced = FamilyEvent::eventTypeForKey(QStringLiteral("_FamilyEvent_Divorced"));
    const int annulled = FamilyEvent::eventTypeForKey(QStringLiteral("_FamilyEvent_Annuled"));
    const int marriage = FamilyEvent::eventTypeForKey(FamilyEvent::marriageKey());
    bool hasDivorce = false, hasMarriage = false;
    for (ManagedObject *event : family->events()) {
        const int type = int(event->integerForKey(QStringLiteral("type")));
        hasDivorce = hasDivorce || type == divorced || type == annulled;
        hasMarriage = hasMarriage || type == marriage;
    }
    // Divorce wins over marriage: a family with both events shows the divorce icon, and an
    // annulment shares it.
    const QString key = hasDivorce    ? QStringLiteral("_FamilyEvent_Divorced")
                        : hasMarriage ? FamilyEvent::marriageKey()
                                      : QString();
    if (key.isEmpty())
        return nullptr;
    // The event key stands in for a file name, so the ordinary name lookup serves as the cache.
    if (std::shared_ptr<GLEngineTexture> cached = findTextureForFileName(key))
        return cached;
    const QImage icon = Event::iconForEventKey(key);
    if (icon.isNull())
        return nullptr;
    std::shared_ptr<GLEngineTexture> texture = createTextureForImage(
        icon.scaled(16, 16, Qt::IgnoreAspectRatio, Qt::SmoothTransformation), GL_TEXTURE_RECTANGLE_EXT);
    // Images in memory have no name; without this one the lookup above would miss and each call
    // would make another texture.
    if (texture)
        texture->setFileName(key);
    return texture;
}

GLEngineTextAttributes ExplorationView::nameFontAttributes() const
{
    GLEngineTextAttributes attributes;
    attributes.font = QFont();
    attributes.font.setPointSizeF(12.0);
    attributes.font.setBold(true);
    attributes.foregroundColor = Qt::white;
    attributes.alignment = Qt::AlignHCenter;
    return attributes;
}

QPointF ExplorationView::mousePosition() const
{
    // Read once per tick: the window system is asked, and every card of the tick wants it.
    if (m_tickMousePosition)
        return *m_tickMousePosition;
    return convertViewPointToGLCoordinates(QPointF(mapFromGlobal(QCursor::pos())));
}

QPointF ExplorationView::convertViewPointToGLCoordinates(QPointF point) const
{
    // With the view at (-400, -300), the view's point (400, 300) is the layout origin.
    return point + m_currentViewPosition;
}

void ExplorationView::handle(float seconds)
{
    // After a long pause the step below would shoot far past the target: one second would cover
    // the gap ten times over. Such a tick is dropped whole, for the rows too.
    if (seconds >= 0.25f)
        return;
    const auto pan = [seconds](double current, double target) {
        // Less than one unit away the position jumps to the target; otherwise ever smaller steps
        // would never quite arrive. Farther off, a tick of 0.02 seconds covers a fifth of the gap,
        // so 100 units shrink to 80.
        if (std::abs(current - target) < 1.0)
            current = target;
        return current + (target - current) * seconds * 10.0;
    };
    m_currentViewPosition = QPointF(pan(m_currentViewPosition.x(), m_targetViewPosition.x()),
                                    pan(m_currentViewPosition.y(), m_targetViewPosition.y()));
    // Read after the position has moved, so that the cards test the pointer against this tick's
    // layout coordinates.
    m_tickMousePosition = mousePosition();
    for (const auto &row : m_personRows)
        row->handle(seconds);
    // Emptied again, so that calls between ticks ask for the live pointer and the next tick does
    // not reuse this one.
    m_tickMousePosition.reset();
}

void ExplorationView::draw()
{
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    // Bottom is the height and top is 0, so y runs downwards as in Qt. The background is drawn in
    // these widget coordinates and stays put while the layout pans.
    gluOrtho2D(0, width(), height(), 0);
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
    drawBackground();

    const double x = m_currentViewPosition.x(), y = m_currentViewPosition.y();
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    // The edges are rounded to whole units, so the gliding position does not set the cards at
    // fractions of a point.
    glOrtho(rnd(x), rnd(x + width()), rnd(y + height()), rnd(y), -1.0, 1.0);
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
    // What the projection shows, in layout coordinates: cards outside it are not drawn.
    const QRectF visible(QPointF(rnd(x), rnd(y)), QPointF(rnd(x + width()), rnd(y + height())));
    makeNameTextures();
    // Lines come first, so that the cards are painted over them.
    for (const auto &line : m_connectionLines)
        line->drawWithClipRect(visible);
    for (const auto &row : m_personRows)
        row->draw(visible);
}

void ExplorationView::makeNameTextures()
{
    // The names of new cards become textures together, not one by one as the cards draw; those
    // rendered before are uploaded again, the others rendered side by side.
    constexpr qsizetype keptImages = 1024;
    std::vector<GLEngineString *> names;
    std::vector<QString> keys;
    for (const auto &row : m_personRows) {
        for (const auto &card : row->explorationViewPersons()) {
            GLEngineString *name = card->nameString();
            // Names that already have a texture are passed over, so a frame without new cards
            // makes none.
            if (!name || name->texName() != 0)
                continue;
            // An empty key marks a name that is not kept: it is neither looked up here nor stored
            // below.
            QString key = name->lookKey();
            if (const auto it = m_nameTextureImages.constFind(key);
                !key.isEmpty() && it != m_nameTextureImages.cend()) {
                name->genTextureWithImage(*it);
                continue;
            }
            // Both lists grow together, so that index i means the same name in names, keys and
            // images.
            names.push_back(name);
            keys.push_back(std::move(key));
        }
    }
    if (names.empty())
        return;
    const std::vector<QImage> images = GLEngineString::textureImages(names);
    for (std::size_t i = 0; i < names.size(); ++i) {
        names[i]->genTextureWithImage(images[i]);
        if (keys[i].isEmpty())
            continue;
        // A full store is emptied whole instead of losing its oldest entry: the 1025th look leaves
        // just itself. Names already uploaded keep their textures.
        if (m_nameTextureImages.size() >= keptImages)
            m_nameTextureImages.clear();
        m_nameTextureImages.insert(keys[i], images[i]);
    }
}

void ExplorationView::drawBackground()
{
    const QColor c = ColorAdditions::paneTabHeaderColor();
    // The tests, textures and blending are switched off so that the plain quad overwrites the
    // whole view; they stay off on return, and later drawing must enable what it needs.
    glDisable(GL_DEPTH_TEST);
    glDisable(GL_TEXTURE_2D);
    glDisable(GL_TEXTURE_RECTANGLE_EXT);
    glDisable(GL_BLEND);
    glBegin(GL_QUADS);
    // A colour holds for the vertices after it: the upper two get a tenth of the colour, the lower
    // two half, and OpenGL blends between them.
    glColor4f(c.redF() * 0.1f, c.greenF() * 0.1f, c.blueF() * 0.1f, 1.0f);
    glVertex2f(0, 0);
    glVertex2f(width(), 0);
    glColor4f(c.redF() * 0.5f, c.greenF() * 0.5f, c.blueF() * 0.5f, 1.0f);
    glVertex2f(width(), height());
    glVertex2f(0, height());
    glEnd();
}

void ExplorationView::removeAllTextures()
{
    // Made current once for both the cards' own textures and the list that the base class deletes.
    if (context())
        makeCurrent();
    for (const auto &card : m_usedPersonsDuringGeneration)
        card->deleteTextures();
    // Without this the next draw would upload the names from stored pictures instead of rendering
    // them afresh.
    m_nameTextureImages.clear();
    GLEngineView::removeAllTextures();
}

void ExplorationView::resizeEvent(QResizeEvent *event)
{
    GLEngineView::resizeEvent(event);
    // The target depends on the view's size. A resize therefore aims at all cards again, even if
    // the view was centred on one person.
    centerView();
}
