/*
 * Gives a person's box its mesh and animates it frame by frame. Moving a box, alone or with its
 * descendants, changes only target positions; handle then eases position, scale and colour towards
 * their targets while the box is visible. resetMesh replaces mesh and picture and starts scale and
 * opacity at zero, from where handle brings them back. resetColor sets only the colour handle aims
 * at, so a new colour appears gradually.
 */
#include "gl/tree/views/VirtualTree_Person.h"

#include "gl/engine/GLEngineGL.h"
#include "gl/engine/GLEngineMesh.h"
#include "gl/engine/GLEngineTexture.h"
#include "gl/tree/VirtualTree_SharedMeshData.h"
#include "gl/tree/views/VirtualTree_3DView.h"
#include "model/Person.h"

#include <QOpenGLContext>
#include <QPainter>

#include <algorithm>
#include <cmath>

namespace {
// The share of the way to the target one tick goes: dt × rate, but never past the target. Beyond a
// share of 2 a box would swing out further with every tick, and a slow frame (the layout of a large
// tree, a busy machine) would grow and scatter the boxes, which makes the next frame slower still.
// At the view's frame rates (50 and 8 a second) the share stays below 1 and the step is dt × rate.
float easingStep(float seconds, float rate)
{
    // With a rate of 5, a frame of 0.02 s goes 0.1 of the way and one of 0.125 s goes 0.625; a
    // frame of 0.5 s would give 2.5 and is held at 1, which lands exactly on the target.
    return std::min(seconds * rate, 1.0f);
}
} // namespace

VirtualTree_Person::VirtualTree_Person(VirtualTree_3DView *view, Person *person, VirtualTree_Person *superBox)
    : VirtualTree_ConnectionPointProtocol(view), m_treeView(view), m_person(person), m_superBox(superBox),
      m_enlargeBookmarkedPersons(view->enlargeBookmarkedPersonsPointer())
{
    setVisible(false);
    resetMesh();
    if (superBox) {
        superBox->addSubBox(this);
        m_targetPosition = *superBox->targetPosition();
        setPosition(m_targetPosition);
    }
}

VirtualTree_Person::~VirtualTree_Person() = default;

void VirtualTree_Person::moveObjectsAndSubBoxesBy(const GLEngineVertex *offset)
{
    // A stack of our own: a chain of descendants may be far deeper than the thread's stack.
    std::vector<VirtualTree_Person *> pending{this};
    while (!pending.empty()) {
        VirtualTree_Person *box = pending.back();
        pending.pop_back();
        box->m_targetPosition.x += offset->x;
        box->m_targetPosition.y += offset->y;
        box->m_targetPosition.z += offset->z;
        // The order of visits does not matter, as each box gets the same offset. A box listed
        // under two super boxes would be moved twice.
        pending.insert(pending.end(), box->m_subBoxes.begin(), box->m_subBoxes.end());
    }
}

GLEngineCube VirtualTree_Person::boundingBox() const
{
    const GLEngineVertex p = position();
    return {{p.x - m_size.x * 0.5f, p.y - m_size.y * 0.5f, p.z - m_size.z * 0.5f},
            {p.x + m_size.x * 0.5f, p.y + m_size.y * 0.5f, p.z + m_size.z * 0.5f}};
}

void VirtualTree_Person::resetColor()
{
    m_personColor = m_treeView->colorForBox(this);
}

void VirtualTree_Person::resetMesh()
{
    removeAllMeshs();
    if (m_textureForPersonPicture) {
        m_treeView->removeTexture(m_textureForPersonPicture);
        m_textureForPersonPicture.reset();
    }
    // A texture needs the view's context (rebuild and resetObjectMeshs make it current).
    if (m_treeView->showPersonPictures() && m_person && QOpenGLContext::currentContext()) {
        const QImage picture = m_person->bestImageWithSize(QSizeF(128.0, 128.0));
        if (!picture.isNull()) {
            // Stretched over the whole face: the cube's faces are square.
            QImage square(128, 128, QImage::Format_ARGB32_Premultiplied);
            // The image starts with undefined pixels, so it is cleared before anything is drawn.
            // The Source mode below then replaces pixels, alpha included, instead of blending with
            // them.
            square.fill(Qt::transparent);
            QPainter painter(&square);
            painter.setCompositionMode(QPainter::CompositionMode_Source);
            painter.drawImage(QRectF(0, 0, 128, 128), picture, QRectF(picture.rect()));
            painter.end();
            m_textureForPersonPicture = m_treeView->createTextureForImage(square, GL_TEXTURE_2D);
        }
    }
    // Chosen by the texture and not by the setting: a person without a usable picture falls back
    // to the plain box. A null person gets the man's box.
    const QString name = m_textureForPersonPicture          ? VirtualTree_SharedMeshData::boxForPictureName
                         : m_person && m_person->isFemale() ? VirtualTree_SharedMeshData::womanBoxName
                                                            : VirtualTree_SharedMeshData::manBoxName;
    if (std::shared_ptr<GLEngineMeshData> data = m_treeView->meshDataForName(name)) {
        auto mesh = std::make_unique<GLEngineMesh>(std::move(data));
        if (m_textureForPersonPicture)
            mesh->setTexture(m_textureForPersonPicture);
        addMesh(std::move(mesh));
    }
    GLEngineColor color = *colorForMeshsWithUnassignedColors();
    // Red, green and blue keep their values; only the opacity starts again.
    color.a = 0.0f;
    setColorForMeshsWithUnassignedColors(color);
    setScale({0.0f, 0.0f, 0.0f});
}

GLEngineVertex VirtualTree_Person::connectionPointForConnectionType(int, GLEngineVertex) const
{
    return position();
}

void VirtualTree_Person::handle(float seconds)
{
    // A hidden box stands still even if its target moves; it starts gliding once it is shown.
    if (!visible())
        return;
    bool moved = false;

    GLEngineVertex p = position();
    GLEngineVertex d{m_targetPosition.x - p.x, m_targetPosition.y - p.y, m_targetPosition.z - p.z};
    // Within 0.05 of the target on all three axes the box rests, without a final snap.
    if (std::abs(d.x) > 0.05f || std::abs(d.y) > 0.05f || std::abs(d.z) > 0.05f) {
        const float step = easingStep(seconds, 5.0f);
        // The clamp limits the speed over long distances: 5000 away with a step of 0.1, the box
        // moves 100 in this frame instead of 500.
        p.x += std::clamp(d.x, -1000.0f, 1000.0f) * step;
        p.y += std::clamp(d.y, -1000.0f, 1000.0f) * step;
        p.z += std::clamp(d.z, -1000.0f, 1000.0f) * step;
        setPosition(p);
        moved = true;
    }

    GLEngineColor target = m_textureForPersonPicture ? GLEngineColor{0.9f, 0.9f, 0.9f, 1.0f} : m_personColor;
    float targetScale = 1.0f;
    if (*m_enlargeBookmarkedPersons)
        targetScale = m_person && m_person->isBookmarked() ? 1.5f : 0.5f;
    // Highlighting wins over sub-highlighting, and focus comes on top of either. A red of 0.1
    // becomes 0.8 when highlighted and 2.8 when also focused, while the scale ends at 1.75, not 2.
    if (m_highlighted) {
        target.r *= 8.0f;
        target.g *= 8.0f;
        target.b *= 8.0f;
        targetScale = 2.0f;
    } else if (m_subHighlighted) {
        target.r *= 4.0f;
        target.g *= 4.0f;
        target.b *= 4.0f;
        targetScale = 1.2f;
    }
    GLEngineVertex r = rotation();
    if (m_focused) {
        // The angle comes from the clock and not from the last angle, so the frame rate does not
        // change the swing.
        const double swing = std::sin(2.0 * m_treeView->timeSinceStart());
        r.y = float(swing * (m_textureForPersonPicture ? 20.0 : 180.0));
        setRotation(r);
        target.r += 2.0f;
        target.g += 2.0f;
        target.b += 2.0f;
        targetScale = 1.75f;
    } else if (r.y != 0.0f) {
        // Losing the focus sets the angle back at once, without easing.
        r.y = 0.0f;
        setRotation(r);
    }

    GLEngineVertex s = scale();
    if (std::abs(s.x - targetScale) > 0.01f || std::abs(s.y - targetScale) > 0.01f ||
        std::abs(s.z - targetScale) > 0.01f) {
        const float step = easingStep(seconds, 5.0f);
        s.x += (targetScale - s.x) * step;
        s.y += (targetScale - s.y) * step;
        s.z += (targetScale - s.z) * step;
        setScale(s);
        moved = true;
    }

    // Colour does not count as a move, since it leaves the bounding box as it is.
    GLEngineColor c = *colorForMeshsWithUnassignedColors();
    if (std::abs(c.r - target.r) > 0.01f || std::abs(c.g - target.g) > 0.01f ||
        std::abs(c.b - target.b) > 0.01f || std::abs(c.a - target.a) > 0.01f) {
        const float step = easingStep(seconds, 2.0f);
        c.r += (target.r - c.r) * step;
        c.g += (target.g - c.g) * step;
        c.b += (target.b - c.b) * step;
        c.a += (target.a - c.a) * step;
        setColorForMeshsWithUnassignedColors(c);
    }
    if (moved)
        invalidateTranslatedBoundingBox();
}
