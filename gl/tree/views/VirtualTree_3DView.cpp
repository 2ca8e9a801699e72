/*
 * Holds the boxes, connections and nodes of the 3D tree and keeps their meshes, colours and motion
 * up to date. rebuild throws the whole scene away and builds it again, while the reset methods
 * change the existing objects in place under the handle lock. handle advances rotation, zoom and
 * the name overlay by the seconds passed. Settings come from the host sub view controller, and
 * without one they read as invalid variants.
 */
#include "gl/tree/views/VirtualTree_3DView.h"
#include "gl/tree/views/VirtualTree_3DViewLayout.h"

#include "gl/engine/GLEngineGeometryUtils.h"
#include "gl/engine/GLEngineTexture.h"
#include "gl/engine/views/GLEngineString.h"
#include "gl/tree/views/VirtualTree_Connection.h"
#include "gl/tree/views/VirtualTree_Node.h"
#include "gl/tree/views/VirtualTree_Person.h"
#include "model/Person.h"
#include "platform/foundation/UserDefaults.h"

#include <QDebug>

#include <algorithm>

VirtualTree_3DView::VirtualTree_3DView(QWidget *parent, const QSurfaceFormat &format)
    : GLEngineMeshView(parent, format)
{
    m_maxTargetDistance = 300.0f;
    m_animationSpeed = 2.0f;
    // Without tracking Qt sends move events only while a button is held, and the object under the
    // mouse would not be followed.
    setMouseTracking(true);
    // Keys reach the view once it is clicked or tabbed to.
    setFocusPolicy(Qt::StrongFocus);
}

VirtualTree_3DView::~VirtualTree_3DView()
{
    // The align must have ended before the nodes lose their persons and connections, since it may
    // still be working on them.
    stopThreadedAlign();
    for (const auto &node : m_nodes)
        node->removeAllPersonsAndConnections();
}

QVariant VirtualTree_3DView::setting(const QString &key) const
{
    return m_hostSubViewController ? m_hostSubViewController->valueForKey(key) : QVariant();
}

VirtualTree_Node *VirtualTree_3DView::addNode(std::unique_ptr<VirtualTree_Node> node)
{
    m_nodes.push_back(std::move(node));
    // The pointer stays good while further nodes are added, as only the owning pointers move; it
    // ends with the m_nodes.clear() in rebuild.
    return m_nodes.back().get();
}

void VirtualTree_3DView::rebuild()
{
    stopThreadedAlign();
    // The picture textures of the boxes belong to the view's context.
    const bool current = context() != nullptr;
    if (current)
        makeCurrent();
    // Has to come before m_meshObjects is cleared, because the picture textures are found through
    // the boxes.
    for (const auto &object : m_meshObjects) {
        if (auto *box = dynamic_cast<VirtualTree_Person *>(object.get());
            box && box->textureForPersonPicture())
            removeTexture(box->textureForPersonPicture());
    }
    // Links are removed while every node and box still exists; only then are they destroyed.
    for (const auto &node : m_nodes)
        node->removeAllPersonsAndConnections();
    m_nodes.clear();
    clearObjectUnderMouse();
    // Noted before the boxes are destroyed. The focus is dropped afterwards, so that it does not
    // stay on an object that is gone.
    const bool focusedIsOurs = focusedObject() != nullptr;
    m_meshObjects.clear();
    m_startBoxes.clear();
    if (focusedIsOurs)
        focusOnMeshObject(nullptr);
    buildSharedMeshDatas();
    buildObjectGraph();
    if (current)
        doneCurrent();
    resetTiming();
}

// Sends the boxes to the origin and hides them; connections are left as they are. A box has to be
// both placed and made visible again to be seen.
void VirtualTree_3DView::resetTargetPositions()
{
    std::lock_guard lock(handleLock());
    for (const auto &object : m_meshObjects) {
        if (auto *box = dynamic_cast<VirtualTree_Person *>(object.get())) {
            const GLEngineVertex origin;
            box->setTargetPosition(&origin);
            box->setVisible(false);
        }
    }
}

void VirtualTree_3DView::resetObjectMeshs()
{
    std::lock_guard lock(handleLock());
    const bool current = context() != nullptr;
    if (current)
        makeCurrent();
    // The shared mesh data comes first, so that the objects reset their meshes against the new
    // data.
    buildSharedMeshDatas();
    for (const auto &object : m_meshObjects) {
        if (auto *box = dynamic_cast<VirtualTree_Person *>(object.get()))
            box->resetMesh();
        else if (auto *connection = dynamic_cast<VirtualTree_Connection *>(object.get()))
            connection->resetMesh();
    }
    if (current)
        doneCurrent();
}

VirtualTree_ColorRule::Inputs VirtualTree_3DView::colorInputs() const
{
    VirtualTree_ColorRule::Inputs inputs;
    inputs.personColor = intSetting(QStringLiteral("personColor"));
    inputs.showDeadPersonsDarker = intSetting(QStringLiteral("showDeadPersonsDarker")) != 0;
    inputs.firstBirthDate = m_firstBirthDate;
    inputs.lastBirthDate = m_lastBirthDate;
    inputs.maxPersonAge = float(UserDefaults::standard().number(QStringLiteral("maxPersonAge")));
    return inputs;
}

void VirtualTree_3DView::resetObjectColors()
{
    std::lock_guard lock(handleLock());
    m_connectionsColor = intSetting(QStringLiteral("connectionsColor"));
    // One snapshot serves the whole loop: while it is set, colorForBox uses it instead of reading
    // the settings again for each box.
    m_colorInputsDuringReset = colorInputs();
    for (const auto &object : m_meshObjects) {
        if (auto *box = dynamic_cast<VirtualTree_Person *>(object.get()))
            box->resetColor();
        else if (auto *connection = dynamic_cast<VirtualTree_Connection *>(object.get()))
            connection->resetColor();
    }
    // Left in place, the snapshot would hide later changes of the settings from colorForBox.
    m_colorInputsDuringReset.reset();
}

GLEngineColor VirtualTree_3DView::colorForBox(const VirtualTree_Person *box) const
{
    if (!box->person())
        return VirtualTree_ColorRule::defaultColor;
    return VirtualTree_ColorRule::colorForPerson(*box->person(), box->generation(),
                                                 m_colorInputsDuringReset ? *m_colorInputsDuringReset
                                                                          : colorInputs());
}

// Searches in list order and returns the first match. A null person matches a box that has no
// person, if there is one.
VirtualTree_Person *VirtualTree_3DView::personBoxForPerson(const Person *person)
{
    std::lock_guard lock(handleLock());
    for (const auto &object : m_meshObjects) {
        auto *box = dynamic_cast<VirtualTree_Person *>(object.get());
        if (box && box->person() == person)
            return box;
    }
    qInfo().noquote()
        << QStringLiteral("Person Box for Person %1 not found").arg(person ? person->fullName() : QString());
    return nullptr;
}

// Measures target positions, so the result is the space the boxes take once their movement has
// ended. Each box counts as a unit cube: a box at x 2 with a sub box at x 5 spans 1.5 to 5.5.
GLEngineCube VirtualTree_3DView::measureSizeOfBoxAndAllSubBoxes(const VirtualTree_Person *box) const
{
    const GLEngineVertex *t = box->targetPosition();
    GLEngineCube cube{{t->x - 0.5f, t->y - 0.5f, t->z - 0.5f}, {t->x + 0.5f, t->y + 0.5f, t->z + 0.5f}};
    traverseSubBoxesAndAddSizeToCube(box, &cube);
    return cube;
}

void VirtualTree_3DView::traverseSubBoxesAndAddSizeToCube(const VirtualTree_Person *box,
                                                          GLEngineCube *cube) const
{
    // An own stack instead of recursion keeps deep trees off the call stack. Pushing in reverse
    // makes the first sub box come out first. Visited boxes are not marked, so the sub boxes must
    // not form a cycle.
    std::vector<const VirtualTree_Person *> pending(box->subBoxes().rbegin(), box->subBoxes().rend());
    while (!pending.empty()) {
        const VirtualTree_Person *sub = pending.back();
        pending.pop_back();
        const GLEngineVertex *t = sub->targetPosition();
        const GLEngineCube unit{{t->x - 0.5f, t->y - 0.5f, t->z - 0.5f},
                                {t->x + 0.5f, t->y + 0.5f, t->z + 0.5f}};
        GLEngineGeometryUtils::unionCube(cube, &unit);
        pending.insert(pending.end(), sub->subBoxes().rbegin(), sub->subBoxes().rend());
    }
}

void VirtualTree_3DView::handle(float seconds)
{
    m_enlargeBookmarkedPersons = setting(QStringLiteral("enlargeBookmarkedPersons")).toBool();
    // Key input is a speed, scaled by the elapsed time to be independent of the frame rate: 90 per
    // second over 0.1 s adds 9. It is applied before the base class runs, so that the same step
    // already sees the new targets.
    GLEngineVertex rotation = targetRotation();
    rotation.x += seconds * m_additionalRotationFromKeys.x;
    rotation.y += seconds * m_additionalRotationFromKeys.y;
    rotation.z += seconds * m_additionalRotationFromKeys.z;
    setTargetRotation(rotation);
    setTargetDistance(targetDistance() + seconds * m_additionalZoomFromKeys);
    GLEngineMeshView::handle(seconds);
    m_currentAmbientLightTime += seconds;
    // Each step closes a share of the remaining gap: at 0.02 s the share is 0.2, so an opacity
    // going from 0 to 1 reaches 0.2, then 0.36.
    const float step = seconds * 10.0f;
    m_nameOverlayCurrentOpacity += (m_nameOverlayTargetOpacity - m_nameOverlayCurrentOpacity) * step;
    m_nameOverlayCurrentPosition.x += (m_nameOverlayTargetPosition.x - m_nameOverlayCurrentPosition.x) * step;
    m_nameOverlayCurrentPosition.y += (m_nameOverlayTargetPosition.y - m_nameOverlayCurrentPosition.y) * step;
    m_nameOverlayCurrentPosition.z += (m_nameOverlayTargetPosition.z - m_nameOverlayCurrentPosition.z) * step;
    // A step longer than 0.1 s makes the share exceed 1 and carries the opacity past its target:
    // 0.15 s takes it from 0 to 1.5, which is cut to 1 here.
    m_nameOverlayCurrentOpacity = std::clamp(m_nameOverlayCurrentOpacity, 0.0f, 1.0f);
}
