/*
 * Keeps one person's card: its textures, its animation and its drawing. Construction and changes
 * of the person lead to generateProperties(), which rebuilds the textures; handlePerson() moves
 * position, alpha, magnification and colour on by one time step, and drawPerson() paints the
 * result. lastLayerTexture() and drawnBounds() repeat the layer order and the rectangles of
 * drawPerson() so that unseen cards can be skipped, and must change together with it. Creating and
 * deleting textures needs the view's OpenGL context to be current. Hit tests and connection points
 * use the animated position, not the target.
 */
#include "gl/exploration/views/ExplorationViewPerson.h"

#include "gl/engine/GLEngineGL.h"
#include "gl/engine/GLEngineTexture.h"
#include "gl/engine/views/GLEngineString.h"
#include "gl/exploration/ExplorationGeometry.h"
#include "gl/exploration/views/ExplorationView.h"
#include "gl/exploration/views/ExplorationViewPersonRow.h"
#include "model/Person.h"
#include "platform/appearance/ColorAdditions.h"
#include "platform/store/ObjectContext.h"

#include <QImage>
#include <QPainter>

#include <algorithm>
#include <cmath>

using ExplorationGeometry::rnd;

namespace {

const QString personManTexture = QStringLiteral("PersonManTexture.png");
const QString personWomanTexture = QStringLiteral("PersonWomanTexture.png");
const QString startPersonTexture = QStringLiteral("StartPersonTexture.png");
const QString selectedPersonTexture = QStringLiteral("SelectedPersonTexture.png");
const QString furtherPersonsPresentTexture = QStringLiteral("FurtherPersonsPresentTexture.png");
const QString plusButtonTexture = QStringLiteral("PersonPlusButtonTexture.png");

bool isRectangle(const GLEngineTexture &texture)
{
    return texture.textureMode() == GL_TEXTURE_RECTANGLE_EXT;
}

// A quad over the rectangle with the texture's picture (bound when there is one), first corner
// at the top left; coordinates in pixels for rectangle textures, 0 to 1 for square ones.
void texturedQuad(const GLEngineTexture *texture, const QRectF &rect, float z)
{
    // Far texture coordinates: a 110 by 128 rectangle texture gives 110 and 128, while other
    // textures keep 1 and 1.
    float w = 1.0f, h = 1.0f;
    if (texture && !texture->hasBeenDeleted()) {
        texture->setTexture();
        if (isRectangle(*texture)) {
            w = float(texture->size().width());
            h = float(texture->size().height());
        }
    } else {
        // Unbinding keeps the quad from showing the picture of the layer or card drawn before it.
        glBindTexture(GL_TEXTURE_RECTANGLE_EXT, 0);
        glBindTexture(GL_TEXTURE_2D, 0);
    }
    glBegin(GL_QUADS);
    glTexCoord2f(0, 0);
    glVertex3f(float(rect.left()), float(rect.top()), z);
    glTexCoord2f(0, h);
    glVertex3f(float(rect.left()), float(rect.bottom()), z);
    glTexCoord2f(w, h);
    glVertex3f(float(rect.right()), float(rect.bottom()), z);
    glTexCoord2f(w, 0);
    glVertex3f(float(rect.right()), float(rect.top()), z);
    glEnd();
}

// Without a texture this is Qt's invalid size of -1 by -1, which counts as empty, so
// fittedRectInBounds() then returns the whole bounds.
QSizeF textureSize(const std::shared_ptr<GLEngineTexture> &texture)
{
    return texture ? texture->size() : QSizeF();
}

// The size scaled down proportionally into the bounds (never enlarged), centred in them.
QRectF fittedRectInBounds(const QRectF &bounds, QSizeF size)
{
    if (size.isEmpty())
        return bounds;
    // The height is tested after the width has been reduced, so both limits hold at the end. 400
    // by 200 in bounds of 100 by 25 first becomes 100 by 50, then 50 by 25, and is placed 25 from
    // the left edge.
    if (size.width() > bounds.width())
        size = QSizeF(bounds.width(), size.height() * bounds.width() / size.width());
    if (size.height() > bounds.height())
        size = QSizeF(size.width() * bounds.height() / size.height(), bounds.height());
    return {bounds.center().x() - size.width() / 2, bounds.center().y() - size.height() / 2, size.width(),
            size.height()};
}

QColor blended(const QColor &color, const QColor &towards, double fraction)
{
    return ColorAdditions::blendedColorWithFraction(color, fraction, towards);
}

} // namespace

// Person and view must not be null, since both calls below dereference them. Current and target
// position start out equal, so the card appears in place and glides only once its target changes.
ExplorationViewPerson::ExplorationViewPerson(Person *person, QPointF position,
                                             ExplorationView *hostExplorationView)
    : m_host(hostExplorationView), m_person(person), m_currentPosition(position), m_targetPosition(position)
{
    observePerson();
    generateProperties();
}

ExplorationViewPerson::~ExplorationViewPerson()
{
    // The callbacks hold a bare pointer to this card, so they must be gone before it is. A token
    // of 0 marks a slot without a registration.
    if (m_context)
        for (const unsigned long long token : m_observers)
            if (token)
                m_context->removeObserver(token);
    if (!m_host)
        return; // its textures went with the view's context
    // Deleting a texture acts on the current OpenGL context, which may belong to something else
    // when the card is destroyed.
    if (m_host->context())
        m_host->makeCurrent();
    deleteTextures();
}

// Subscribes to the properties the card's textures are built from. A person without a context gets
// no observers, so the card does not follow its later changes.
void ExplorationViewPerson::observePerson()
{
    ObjectContext *context = m_person->context();
    m_context = context;
    if (!context)
        return;
    const char *keys[] = {"fullName", "isFemale", "label"};
    // The loop runs over the token slots, so keys needs an entry for each of them.
    for (std::size_t i = 0; i < m_observers.size(); ++i)
        m_observers[i] =
            context->addObserver(m_person, QString::fromLatin1(keys[i]),
                                 [this](ManagedObject *, const QString &) { personDidChange(); });
}

void ExplorationViewPerson::personDidChange()
{
    // generateProperties() uses the view without testing it, so a card that has lost its view must
    // stop here.
    if (!m_host)
        return;
    if (m_host->context())
        m_host->makeCurrent();
    generateProperties();
}

// Rebuilds the name and the textures from scratch, both for a new card and after a change of the
// person.
void ExplorationViewPerson::generateProperties()
{
    // Must come first: it frees what the card made earlier and leaves m_personTexture null and the
    // media flag false, on which the choice of the fallback picture below depends.
    deleteTextures();
    m_nameString = std::make_unique<GLEngineString>(m_person->fullName(), m_host->nameFontAttributes());
    // The frame is twice the card's width because the name is drawn from x = -width. For a card 60
    // wide it runs from -60 to 60, centred under the card.
    m_nameString->useStaticFrame(QSizeF(2 * m_size.width(), 50.0));
    m_nameString->setMargins(QSizeF(0, 0));
    // Textures need the view's context; before it exists the card draws without them.
    if (!m_host->context())
        return;
    if (m_host->showsMediaPicturesForPersons()) {
        const QImage picture = generatePersonImage();
        if (!picture.isNull()) {
            m_personTexture = m_host->createTextureForImage(picture, GL_TEXTURE_RECTANGLE_EXT);
            // The flag is set only when a texture was really created. If that failed,
            // m_personTexture is still null and the drawn figure is used instead.
            m_personTextureIsRealPictureFromMedia = m_personTexture != nullptr;
        }
    }
    if (!m_personTexture) {
        m_personTexture =
            m_host->textureForFileName(m_person->isFemale() ? personWomanTexture : personManTexture);
        m_personTextureIsRealPictureFromMedia = false;
    }
    m_startPersonTexture = m_host->textureForFileName(startPersonTexture);
    m_selectedPersonTexture = m_host->textureForFileName(selectedPersonTexture);
    m_furtherPersonsPresentTexture = m_host->textureForFileName(furtherPersonsPresentTexture);
    m_plusButtonTexture = m_host->textureForFileName(plusButtonTexture);
    const QImage label = m_person->labelImage();
    if (!label.isNull())
        m_labelTexture = m_host->createTextureForImage(label, GL_TEXTURE_RECTANGLE_EXT);
}

// Builds the picture with its drop shadow baked in, so that drawing the card takes one quad for
// both. A null result makes the caller fall back to the drawn figure.
QImage ExplorationViewPerson::generatePersonImage() const
{
    const QImage picture = m_person->bestImageWithSize(QSizeF(110, 110));
    if (picture.isNull())
        return {};
    // The image is larger than the requested picture to leave room for the shadow: a picture of
    // 110 by 110 lands at (9, 9), with 9 free on each side.
    QImage image(128, 128, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    const QRectF rect = fittedRectInBounds(QRectF(0, 0, 128, 128), picture.size());
    // The shadow: the picture's shape in black, blurred, 2 right and 2 down (y grows downwards here).
    QImage shadow(image.size(), QImage::Format_ARGB32_Premultiplied);
    shadow.fill(Qt::transparent);
    {
        QPainter painter(&shadow);
        painter.fillRect(rect.translated(2.0, 2.0), Qt::black);
    }
    const QImage blurredShadow = [&shadow] {
        // A box blur of radius 10 in two passes.
        QImage small = shadow.scaled(shadow.size() / 4, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
        // Shrinking to 32 by 32 and enlarging again to 128 by 128, both with smoothing, spreads
        // the hard edge over the neighbouring pixels.
        return small.scaled(shadow.size(), Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    }();
    QPainter painter(&image);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    // The shadow goes first so that the picture covers it, leaving only the soft edge visible.
    painter.drawImage(0, 0, blurredShadow);
    painter.drawImage(rect, picture);
    return image;
}

// Expects the view's context to be current once there are textures to delete. Afterwards all
// texture pointers are null, so a second call does nothing.
void ExplorationViewPerson::deleteTextures()
{
    // The media picture and the label were created for this card alone, so they are deleted and
    // taken off the view as well. Textures fetched by file name come from the view and may be in
    // use by other cards, so for those only the reference is dropped further down. The flag has to
    // be read before it is cleared.
    if (m_personTextureIsRealPictureFromMedia && m_personTexture) {
        m_personTexture->deleteTexture();
        m_host->removeTexture(m_personTexture);
    }
    if (m_labelTexture) {
        m_labelTexture->deleteTexture();
        m_host->removeTexture(m_labelTexture);
    }
    if (m_nameString)
        m_nameString->deleteTexture();
    m_nameString.reset();
    m_personTexture.reset();
    m_personTextureIsRealPictureFromMedia = false;
    m_labelTexture.reset();
    m_startPersonTexture.reset();
    m_selectedPersonTexture.reset();
    m_plusButtonTexture.reset();
    m_furtherPersonsPresentTexture.reset();
}

// Asked for in every time step, so a change of the colouring mode or of the card's row shows up as
// a gradual blend in handlePerson().
QColor ExplorationViewPerson::targetColor() const
{
    if (m_host->personColoringMode() == 0)
        return m_person->isFemale() ? ColorAdditions::womanColor() : ColorAdditions::manColor();
    return ColorAdditions::colorForHierarchicalLevel(m_host->indexOfRow(m_row));
}

void ExplorationViewPerson::handlePerson(float dt)
{
    const float s = m_host->animationSpeed();
    // After a long step the card jumps to its target. At speed 1 the fraction thus stays at or
    // below 4 * 0.2 = 0.8; a step of 0.025 gives 0.1.
    if (dt > 0.2f) {
        m_currentPosition = m_targetPosition;
    } else {
        const float fraction = 4.0f * dt * s;
        m_currentPosition = QPointF(ExplorationGeometry::easedTowards(float(m_currentPosition.x()),
                                                                      float(m_targetPosition.x()), fraction),
                                    ExplorationGeometry::easedTowards(float(m_currentPosition.y()),
                                                                      float(m_targetPosition.y()), fraction));
    }
    // A full fade from 0 to 1 takes 2 units of dt at speed 1.
    m_alpha = std::min(1.0f, m_alpha + s * dt * 0.5f);
    // In degrees, 30 per unit of dt, and independent of the animation speed. The angle also drives
    // the sway of the picture.
    m_startPersonIconRotation += dt * 30.0f;
    const QPointF mouse = m_host->mousePosition();
    const float m = m_personMagnification;
    // Tested against the position just updated. With steps of 0.1 a hovered card grows from 1 to
    // 1.25 and then 1.375, covering half of the remaining way each time. The limits catch long
    // steps: 0.4 would give 2.0 and is held at 1.5, and on the way back 0.5 is held at 1.
    if (ExplorationGeometry::rectContains(ExplorationGeometry::cardRect(m_currentPosition, m_size), mouse))
        m_personMagnification = std::min(1.5f, m + (1.5f - m) * dt * 5.0f);
    else
        m_personMagnification = std::max(1.0f, m + (m - 1.0f) * dt * -5.0f);
    const QColor target = targetColor();
    // A new card takes its first colour at once, as there is nothing valid to blend from. Steps of
    // 0.1 or more leave the colour alone, which keeps the fraction below 0.3.
    if (!m_currentPersonColor.isValid())
        m_currentPersonColor = target;
    else if (dt < 0.1f)
        m_currentPersonColor = blended(m_currentPersonColor, target, dt * 3.0);
}

// Finds the texture that drawPerson() would have bound last before the name, by testing its layers
// from the topmost down: plus button, label, further persons mark, picture. Null means that a
// needed texture is missing or deleted and the outcome is not known; drawPerson() then draws the
// card in full. A new or reordered layer there has to be entered here too.
const GLEngineTexture *ExplorationViewPerson::lastLayerTexture() const
{
    const auto usable = [](const std::shared_ptr<GLEngineTexture> &texture) -> const GLEngineTexture * {
        return texture && !texture->hasBeenDeleted() ? texture.get() : nullptr;
    };
    const GLEngineTexture *picture = usable(m_personTexture);
    if (!picture)
        return nullptr;
    if (m_host->selectedPerson() == this) {
        if (!usable(m_selectedPersonTexture))
            return nullptr;
        if (m_host->hasPlusButtonAction() && m_plusButtonTexture)
            return usable(m_plusButtonTexture);
    }
    if (m_labelTexture)
        return usable(m_labelTexture);
    if (m_furtherPersonsPresent)
        return usable(m_furtherPersonsPresentTexture);
    return picture;
}

// Encloses whatever drawPerson() may paint, in layout coordinates. It covers optional layers even
// when they are not shown, so it may be too large but must not be too small, or visible cards
// would be skipped.
QRectF ExplorationViewPerson::drawnBounds() const
{
    const double w = m_size.width(), h = m_size.height();
    // Turned layers reach no further than their corners' distance from the centre.
    const QSizeF ring = textureSize(m_selectedPersonTexture);
    // A ring of 100 by 100 reaches about 70.7 from the centre when turned.
    double reach = std::hypot(ring.width() / 2, ring.height() / 2);
    // Media pictures grow with the square of the magnification: at 1.5 the scale is 2.25, so a
    // corner 50 from the centre reaches 112.5.
    const double scale = m_personTextureIsRealPictureFromMedia ? m_personMagnification * m_personMagnification
                                                               : m_personMagnification;
    const QRectF fitted = fittedRectInBounds(QRectF(-w / 2, -h / 2, w, h), textureSize(m_personTexture));
    for (const QPointF corner :
         {fitted.topLeft(), fitted.topRight(), fitted.bottomLeft(), fitted.bottomRight()})
        reach = std::max(reach, std::hypot(corner.x() * scale, corner.y() * scale));
    QRectF bounds(-reach, -reach, 2 * reach, 2 * reach);
    // This rectangle and the next two are those of the further persons mark, the label and the
    // plus button in drawPerson().
    bounds |= QRectF(w / 2 - 10, h / 2 - 25, 20, 20);
    bounds |= QRectF(-w / 2 - 5, h / 2 - 20, 15, 15);
    const QSizeF plus = textureSize(m_plusButtonTexture);
    bounds |= QRectF(-26 - plus.width() / 2, -26 - plus.height() / 2, plus.width(), plus.height());
    if (m_nameString) {
        // Until the name has a texture, its frame stands in for the size.
        const QSizeF name =
            m_nameString->texName() != 0 ? m_nameString->texSize() : m_nameString->frameSize();
        bounds |= QRectF(rnd(-w), rnd(h * 0.5), std::ceil(name.width()), std::ceil(name.height()));
    }
    // Everything above is relative to the card's centre, as it is in drawPerson() after its
    // translation.
    return bounds.translated(m_currentPosition);
}

// Leaves the texture binding and filters as a full draw would, because later frames sample with
// them.
void ExplorationViewPerson::leaveStateOfSkippedDraw(const GLEngineTexture &lastLayer)
{
    if (m_nameString && m_nameString->texName() == 0)
        m_nameString->genTexture();
    // With no name texture nothing is bound after the last layer, so that layer stays bound.
    if (!m_nameString || m_nameString->texName() == 0) {
        lastLayer.setTexture();
        return;
    }
    const unsigned target = m_nameString->textureTarget();
    // glTexParameteri changes the texture bound to the target at that moment, so the layer is
    // bound first. It is affected only if it shares the name's target, and the mark spares the
    // calls in later frames.
    if (!lastLayer.filtersAreNearest() && lastLayer.textureMode() == target) {
        lastLayer.setTexture();
        glTexParameteri(target, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
        glTexParameteri(target, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
        lastLayer.markFiltersNearest();
    }
    glBindTexture(target, m_nameString->texName());
}

void ExplorationViewPerson::drawPerson(const QRectF &clipRect)
{
    // A card out of sight, or one whose every layer is drawn at alpha 0 with source-alpha blending
    // (the start card's additive ring is the exception), changes no pixel. It is skipped when it is
    // known which texture its name's filter calls would reach, so the next frames sample alike.
    const bool invisible = (m_alpha <= 0.0f && m_host->getStartPerson() != this) ||
                           !drawnBounds().adjusted(-2, -2, 2, 2).intersects(clipRect);
    if (invisible) {
        // An unseen card whose last texture is not known falls through to the full draw.
        if (const GLEngineTexture *lastLayer = lastLayerTexture()) {
            leaveStateOfSkippedDraw(*lastLayer);
            return;
        }
    }
    const GLEngineTexture *lastLayer = lastLayerTexture();
    const float w = float(m_size.width()), h = float(m_size.height());
    const QColor c = m_currentPersonColor.isValid() ? m_currentPersonColor : QColor(Qt::white);
    const float a = m_alpha;
    const bool rectangleTextures = GLEngineGL::hasRectangleTextures();
    if (rectangleTextures)
        glEnable(GL_TEXTURE_RECTANGLE_EXT);
    glEnable(GL_TEXTURE_2D);
    glEnable(GL_BLEND);
    glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    glPushMatrix();
    // From here on the origin is the centre of the card.
    glTranslatef(float(m_currentPosition.x()), float(m_currentPosition.y()), 0.5f);

    // The start ring is sized by this texture as well. It uses the full size and the selection
    // ring 1/1.1 of it, so the reach worked out in drawnBounds() covers both.
    const QSizeF ring = textureSize(m_selectedPersonTexture);
    // The rings are wider than the card and would pass behind the name under it, through its
    // letters: they end where the name's box begins.
    const bool ringed = m_host->selectedPerson() == this || m_host->getStartPerson() == this;
    if (ringed) {
        // Keeps points with -y + h/2 >= 0: for a card 60 high, y up to 30. OpenGL fixes the plane
        // with the matrix valid at this call, so it has to be set after the translation and before
        // the rotations, otherwise the cut would turn with the ring.
        const GLdouble aboveTheName[4] = {0.0, -1.0, 0.0, double(rnd(h * 0.5))};
        glClipPlane(GL_CLIP_PLANE0, aboveTheName);
        glEnable(GL_CLIP_PLANE0);
    }
    if (m_host->selectedPerson() == this) {
        glPushMatrix();
        glRotatef(m_startPersonIconRotation * 1.5f, 0, 0, 1);
        glColor4f(1, 1, 1, a);
        texturedQuad(
            m_selectedPersonTexture.get(),
            QRectF(-ring.width() / 2.2, -ring.height() / 2.2, ring.width() / 1.1, ring.height() / 1.1), 0);
        glPopMatrix();
    }
    if (m_host->getStartPerson() == this) {
        glPushMatrix();
        // Additive blending ignores alpha, so the fade is multiplied into the colour instead.
        glBlendFunc(GL_ONE, GL_ONE);
        glColor4f(c.redF() * a, c.greenF() * a, c.blueF() * a, 1.0f);
        glRotatef(m_startPersonIconRotation, 0, 0, 1);
        texturedQuad(m_startPersonTexture.get(),
                     QRectF(-ring.width() / 2, -ring.height() / 2, ring.width(), ring.height()), 0);
        // Popping the matrix does not restore the blend function, and the layers that follow need
        // the normal one.
        glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
        glPopMatrix();
    }
    if (ringed)
        glDisable(GL_CLIP_PLANE0);

    // The picture, swaying while hovered.
    glPushMatrix();
    // A magnification of 1.5 gives a swing of up to 10 degrees, and 1 gives none, so the sway dies
    // away as the card shrinks back. The sine takes the angle in radians: at 3 per unit of dt, one
    // swing lasts about 2.1 units.
    const float wobble = std::clamp((m_personMagnification - 1.0f) * 20.0f, 0.0f, 20.0f);
    glRotatef(std::sin(m_startPersonIconRotation / 10.0f) * wobble, 0, 0, 1);
    const QRectF fitted = fittedRectInBounds(QRectF(-w / 2, -h / 2, w, h), textureSize(m_personTexture));
    const double scale = m_personTextureIsRealPictureFromMedia ? m_personMagnification * m_personMagnification
                                                               : m_personMagnification;
    // The fitted rectangle is centred on the origin, so scaling its corner and size alike keeps it
    // centred.
    const QRectF picture(fitted.x() * scale, fitted.y() * scale, fitted.width() * scale,
                         fitted.height() * scale);
    if (m_personTextureIsRealPictureFromMedia) {
        glColor4f(1, 1, 1, a);
        texturedQuad(m_personTexture.get(), picture, 0);
    } else {
        // A vertical shade: the colour at the top, 0.3 darker at the bottom.
        if (m_personTexture && !m_personTexture->hasBeenDeleted())
            m_personTexture->setTexture();
        const QSizeF t = textureSize(m_personTexture);
        const bool rect = m_personTexture && isRectangle(*m_personTexture);
        const float tw = rect ? float(t.width()) : 1.0f, th = rect ? float(t.height()) : 1.0f;
        // The quad is written out here because texturedQuad() has one colour for all corners. Dark
        // colours may fall below 0 at the bottom, where OpenGL clamps them.
        const float r = c.redF(), g = c.greenF(), b = c.blueF();
        glBegin(GL_QUADS);
        glColor4f(r, g, b, a);
        glTexCoord2f(0, 0);
        glVertex2f(float(picture.left()), float(picture.top()));
        glColor4f(r - 0.3f, g - 0.3f, b - 0.3f, a);
        glTexCoord2f(0, th);
        glVertex2f(float(picture.left()), float(picture.bottom()));
        glTexCoord2f(tw, th);
        glVertex2f(float(picture.right()), float(picture.bottom()));
        glColor4f(r, g, b, a);
        glTexCoord2f(tw, 0);
        glVertex2f(float(picture.right()), float(picture.top()));
        glEnd();
    }
    glPopMatrix();

    // On a card of 60 by 60 the mark covers (20, 5) to (40, 25), and the label below (-35, 10) to
    // (-20, 25).
    if (m_furtherPersonsPresent) {
        glColor4f(c.redF(), c.greenF(), c.blueF(), a);
        texturedQuad(m_furtherPersonsPresentTexture.get(), QRectF(w / 2 - 10, h / 2 - 25, 20, 20), 0);
    }
    if (m_labelTexture) {
        glColor4f(1, 1, 1, a);
        texturedQuad(m_labelTexture.get(), QRectF(-w / 2 - 5, h / 2 - 20, 15, 15), 0);
    }
    // The same condition decides in lastLayerTexture() whether this is the last layer.
    if (m_host->selectedPerson() == this && m_host->hasPlusButtonAction() && m_plusButtonTexture) {
        glColor4f(1, 1, 1, a);
        const QSizeF plus = textureSize(m_plusButtonTexture);
        texturedQuad(m_plusButtonTexture.get(),
                     QRectF(-26 - plus.width() / 2, -26 - plus.height() / 2, plus.width(), plus.height()), 0);
    }
    if (m_nameString) {
        glColor4f(1, 1, 1, a);
        m_nameString->drawAtPoint(QPointF(rnd(-w), rnd(h * 0.5)));
        // Drawing the name sets its nearest filters while the last layer is still bound, so a
        // layer on the same target is changed too. Recording that keeps leaveStateOfSkippedDraw()
        // from repeating it.
        if (lastLayer && m_nameString->texName() != 0 &&
            lastLayer->textureMode() == m_nameString->textureTarget())
            lastLayer->markFiltersNearest();
    }
    glPopMatrix();
    glDisable(GL_TEXTURE_2D);
    if (rectangleTextures)
        glDisable(GL_TEXTURE_RECTANGLE_EXT);
}

bool ExplorationViewPerson::checkPointInPerson(QPointF point) const
{
    // Clicks are tested against the hit rectangle, whereas hovering in handlePerson() uses the
    // card rectangle.
    return ExplorationGeometry::rectContains(ExplorationGeometry::cardHitRect(m_currentPosition, m_size),
                                             point);
}

// The button's place in layout coordinates, with the offsets used in drawPerson(). A 24 by 24
// button on a card at (100, 100) covers (62, 62) to (86, 86).
QRectF ExplorationViewPerson::plusButtonRect() const
{
    const QSizeF plus = textureSize(m_plusButtonTexture);
    return {m_currentPosition.x() - 26 - plus.width() / 2, m_currentPosition.y() - 26 - plus.height() / 2,
            plus.width(), plus.height()};
}

// The result tells only whether the click selected the card; sending the plus button action does
// not change it.
bool ExplorationViewPerson::handleMouseDown(QPointF point, bool rightButton)
{
    bool handled = false;
    if (m_host->selectsPersonsOnSingleClick() && checkPointInPerson(point)) {
        m_host->setSelectedPerson(this);
        handled = true;
    }
    if (m_host->hasPlusButtonAction()) {
        // The button is drawn on the selected card only, so its area counts on no other. The
        // selection is read after the step above may have changed it.
        const bool onPlus =
            ExplorationGeometry::rectContains(plusButtonRect(), point) && m_host->selectedPerson() == this;
        if (onPlus || rightButton)
            m_host->sendPlusButtonAction(this);
    }
    return handled;
}

bool ExplorationViewPerson::handleDoubleMouseDown(QPointF point)
{
    if (!m_host->jumpToOtherPersonsOnDoubleClick() || !checkPointInPerson(point))
        return false;
    // Kept alive through the regeneration.
    const std::shared_ptr<ExplorationViewPerson> self = shared_from_this();
    m_host->generateViewForPerson(m_person);
    m_host->centerViewForPerson(this);
    return true;
}

// Upper end for lines, in the middle of the top edge: a card 60 high at (100, 100) gives (100,
// 70), and its lower end is (100, 130). Magnification is left out, so lines keep still while a
// card is hovered.
QPointF ExplorationViewPerson::topConnectionPoint() const
{
    return {m_currentPosition.x(), m_currentPosition.y() - m_size.height() * 0.5};
}

QPointF ExplorationViewPerson::bottomConnectionPoint() const
{
    return {m_currentPosition.x(), m_currentPosition.y() + m_size.height() * 0.5};
}
