#pragma once
// The 3D family tree's scene: a mesh scene view holding a box per person (VirtualTree_Person), a
// node per family (VirtualTree_Node) and the tubes between them (VirtualTree_Connection), built
// from the document by the object graph (rebuild). Boxes glide to the targets a layout gives them,
// take their shape from the shared mesh data ("boxModel", pictures) and their colour from the rule
// the user chose ("personColor"). Each frame draws with fog, the lights of "LightingMode" and the
// background of "BackgroundMode", shows the hovered person in a name overlay and finds the box
// under the pointer, which the delegate hears of.
//
// Settings are read by key from the host each time they are needed; only those named below are
// copied. Ownership: the mesh object list owns every box and tube, `nodes` owns the nodes; boxes,
// nodes and tubes point at each other without owning.
//
// Threads: everything here runs on the main thread, frames under the engine's locks. A layout on
// a worker thread changes the scene (targets, visibility, tubes added to the mesh object list) only
// while holding handleLock() and then drawLock(). The walks over the mesh object list outside a
// frame (resetObjectMeshs, resetObjectColors, personBoxForPerson, resetTargetPositions) take
// handleLock() themselves, so they never see the list while a layout adds to it; they must not be
// called from inside handle() or draw(), which already hold the locks. rebuild and the object graph
// take no lock: they must not overlap a layout run (rebuild stops it first).
//
// The layout (ThreadedAlign) runs on a std::thread of the view, joined before the view goes: a run
// holds alignmentThreadRunningLock() from start to end, so runs follow one another; the stop flag
// is atomic; stopThreadedAlign joins every thread started, including one that has not yet taken
// the running lock (it then finds the flag set and aligns nothing). A run reads targets and the
// graph without locks; the main thread changes neither while a run is possible (stop it first).
// The start and end reports are queued to the main thread and reach the target only if the view
// and the target are both still there.

#include "gl/engine/GLEngineTypes.h"
#include "gl/engine/views/GLEngineMeshView.h"
#include "gl/tree/VirtualTree_ColorRule.h"
#include "gl/tree/VirtualTree_Geometry.h"
#include "gl/tree/VirtualTree_IndexedMesh.h"

#include <QDateTime>
#include <QRectF>
#include <QSet>
#include <QVariant>

#include <QByteArray>
#include <QPointer>

#include <atomic>
#include <chrono>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <thread>
#include <unordered_map>
#include <vector>

class GLEngineString;
class GLEngineTexture;
class ObjectContext;
class Person;
class Event;
class Family;
class VirtualTree_3DViewLayout;
class VirtualTree_Node;
class VirtualTree_Person;
struct GLEngineTextRun;

// What hosts the view (the pane's sub view): the settings by key, and the document.
class VirtualTree_3DViewHost {
public:
    virtual ~VirtualTree_3DViewHost() = default;
    // An invalid value for a setting the host does not know (read as 0 or false).
    virtual QVariant valueForKey(const QString &key) const = 0;
    virtual ObjectContext *managedObjectContext() const = 0;
};

// Told when the box under the pointer changes (either may be nullptr), and of a single or a double
// click on a box.
class VirtualTree_3DViewDelegate {
public:
    virtual ~VirtualTree_3DViewDelegate() = default;
    virtual void boxHovered(VirtualTree_Person *box, VirtualTree_Person *previousBox) = 0;
    virtual void boxClicked(VirtualTree_Person *box) = 0;
    virtual void boxDoubleClicked(VirtualTree_Person *box) = 0;
};

class VirtualTree_3DView : public GLEngineMeshView {
    Q_OBJECT
public:
    explicit VirtualTree_3DView(QWidget *parent = nullptr, const QSurfaceFormat &format = pixelFormat());
    ~VirtualTree_3DView() override;

    void setHostSubViewController(VirtualTree_3DViewHost *host) { m_hostSubViewController = host; }
    VirtualTree_3DViewHost *hostSubViewController() const { return m_hostSubViewController; }
    void setDelegate(VirtualTree_3DViewDelegate *delegate) { m_delegate = delegate; }
    // Read by a running layout; a change takes effect with the next run.
    void setParentsDistance(float distance) { m_parentsDistance = distance; }
    float parentsDistance() const { return m_parentsDistance; }
    void setChildsDistance(float distance) { m_childsDistance = distance; }
    float childsDistance() const { return m_childsDistance; }
    void setAlignmentMode(int mode) { m_alignmentMode = mode; }
    int alignmentMode() const { return m_alignmentMode; }

    // ThreadedAlign (main thread): a new run on a thread of its own, returning at once (it waits
    // for a run in progress); the stop, returning once no run is left.
    void startThreadedAlign();
    void stopThreadedAlign();
    // The body of a run on the calling thread: the trees side by side, with the reports.
    void align();
    // The three phases of one tree on the calling thread, without reports (the reveal of a part).
    void alignForBox(VirtualTree_Person *box);
    void alignParentsForBox(VirtualTree_Person *box);
    void alignMarriagesForBox(VirtualTree_Person *box);
    void alignChildrenForBox(VirtualTree_Person *box);
    bool forceAlignmentThreadToStop() const { return m_forceAlignmentThreadToStop; }
    // Wakes whoever waits on the flag (std::atomic::wait).
    void setForceAlignmentThreadToStop(bool stop);
    const std::atomic<bool> &forceAlignmentThreadToStopFlag() const { return m_forceAlignmentThreadToStop; }
    std::mutex &alignmentThreadRunningLock() { return m_alignmentThreadRunningLock; }
    // The object that hears of a run's start and end through the named slots or invokable
    // methods (without arguments); not owned, nullptr for none.
    void setAlignmentNotificationTarget(QObject *target) { m_alignmentNotificationsTarget = target; }
    void setAlignmentNotificationStartSelector(QByteArray method)
    {
        m_alignmentStartSelector = std::move(method);
    }
    void setAlignmentNotificationEndSelector(QByteArray method)
    {
        m_alignmentEndSelector = std::move(method);
    }
    // From a start until the end report of that run has been delivered (main thread).
    bool isAligning() const { return m_alignmentRunsPending > 0; }
    // The longest time one layout step held both locks, in seconds.
    double longestLayoutLockHold() const { return m_longestLayoutLockHold; }
    // Called on the layout's thread before each tree (tests hold a run there).
    using AlignmentTreeObserver = std::function<void(std::size_t index)>;
    void setAlignmentTreeObserver(AlignmentTreeObserver observer)
    {
        m_alignmentTreeObserver = std::move(observer);
    }
    const AlignmentTreeObserver &alignmentTreeObserver() const { return m_alignmentTreeObserver; }
    // Both locks, in order, around one change of the scene by the layout (its hold measured).
    template <typename F> void changeSceneLocked(F &&change)
    {
        std::lock_guard handle(handleLock());
        std::lock_guard draw(drawLock());
        const auto start = std::chrono::steady_clock::now();
        change();
        noteLayoutLockHold(std::chrono::steady_clock::now() - start);
    }

    // The layout of the whole tree, kept for the document after a run of the layout thread that
    // ended without a stop: a view of the same document rebuilt later (walking back along the path
    // rebuilds the pane) takes it at once, every box shown at its place with its tubes, instead of a
    // new run. Only while the distances and the mode are the same and the new object graph has the
    // same persons in the same places and links. false when there is none to take.
    bool restoreKeptLayout();

    // RevealSubTree: only the boxes within `levels` generation steps of the box stay shown and are
    // laid out around it at once, on the calling thread (nullptr hides every box); or every box
    // shown again (the hidden ones fade in) and laid out on a new run.
    void revealSubTreeForBox(VirtualTree_Person *box, int levels);
    void revealAllTrees();
    // The boxes within `level` steps of the box: down to level 0 through children, up to parents
    // only while their level stays above 0, partners and brothers and sisters at the same level.
    // A box reached again with more steps left is followed again from there.
    void setShouldBeAlignedAndMadeVisibleForBox(VirtualTree_Person *box, int level,
                                                QSet<VirtualTree_Person *> &boxesToShow) const;

    // HightlightSubBoxes: the marks of the families around the box (nullptr clears them), reaching
    // `generations` family nodes beyond the box's first own family and its parents' family.
    void subHighlightboxesForBox(VirtualTree_Person *box, int generations);
    void recursiveSubHighlightBoxesInNodeAndSubnodes(VirtualTree_Node *node, VirtualTree_Node *ignoreNode,
                                                     int levelsLeft);
    bool showPersonPictures() const { return m_showPersonPictures; }
    const bool *enlargeBookmarkedPersonsPointer() const { return &m_enlargeBookmarkedPersons; }
    const int *connectionsColorPointer() const { return &m_connectionsColor; }

    // The setting from the host's pane; invalid without a host.
    QVariant setting(const QString &key) const;
    int intSetting(const QString &key) const { return setting(key).toInt(); }

    // The scene anew from the document: the shared meshes and the object graph (with the view's
    // context made current for the picture textures).
    void rebuild();
    // Every box to the origin, hidden.
    void resetTargetPositions();
    // The shared meshes again, and every box and tube onto them ("boxModel", "connectionsThickness"
    // or "showPersonPictures" changed).
    void resetObjectMeshs();
    // "connectionsColor" again, and every box and tube recoloured.
    void resetObjectColors();
    // The box of that person; nullptr (logged) when it has none.
    VirtualTree_Person *personBoxForPerson(const Person *person);
    GLEngineColor colorForBox(const VirtualTree_Person *box) const;
    // The box around the unit cubes at the targets of the box and of every box below it.
    GLEngineCube measureSizeOfBoxAndAllSubBoxes(const VirtualTree_Person *box) const;
    void traverseSubBoxesAndAddSizeToCube(const VirtualTree_Person *box, GLEngineCube *cube) const;

    const std::vector<std::unique_ptr<VirtualTree_Node>> &nodes() const { return m_nodes; }
    const std::vector<VirtualTree_Person *> &startBoxes() const { return m_startBoxes; }
    // The latest and the earliest birth date of the document (invalid when none has one).
    const QDateTime &firstBirthDate() const { return m_firstBirthDate; }
    const QDateTime &lastBirthDate() const { return m_lastBirthDate; }
    // A node the layout builds, owned by the view.
    VirtualTree_Node *addNode(std::unique_ptr<VirtualTree_Node> node);

    // BuildObjectGraph: one box per person of the host's document, linked through family nodes
    // into trees, each with its start box. A failed fetch builds an empty graph. No recursion: a
    // chain of any length is walked with a stack of its own.
    void buildObjectGraph();
    // The box of a person without one yet, joined to its super box; nullptr for nullptr or a person
    // that has a box.
    VirtualTree_Person *generatePersonBox(Person *person, QSet<const Person *> &usedPersons,
                                          VirtualTree_Person *superBox);
    // Expands the box and everything it creates, depth first, as far as the families reach.
    void generateSubboxesForPersonBox(VirtualTree_Person *box, QSet<const Person *> &usedPersons);

    // BuildSharedMeshs: the five pieces of shared mesh data by the settings.
    void buildSharedMeshDatas();

    // Hover and overlay state.
    VirtualTree_Person *objectUnderMouse() const { return m_objectUnderMouse; }
    GLEngineString *nameOverlayString() const { return m_nameOverlayString.get(); }
    const std::shared_ptr<GLEngineTexture> &nameOverlayPersonPicture() const
    {
        return m_nameOverlayPersonPicture;
    }
    float nameOverlayCurrentOpacity() const { return m_nameOverlayCurrentOpacity; }
    float nameOverlayTargetOpacity() const { return m_nameOverlayTargetOpacity; }
    GLEngineVertex nameOverlayCurrentPosition() const { return m_nameOverlayCurrentPosition; }
    // Where the overlay was drawn in the last frame (top-down view pixels); empty when it was not.
    const QRectF &lastNameOverlayFrame() const { return m_lastNameOverlayFrame; }
    float currentAmbientLightTime() const { return m_currentAmbientLightTime; }
    void setAdditionalRotationFromKeys(GLEngineVertex degreesPerSecond)
    {
        m_additionalRotationFromKeys = degreesPerSecond;
    }
    void setAdditionalZoomFromKeys(float unitsPerSecond) { m_additionalZoomFromKeys = unitsPerSecond; }
    GLEngineVertex additionalRotationFromKeys() const { return m_additionalRotationFromKeys; }
    float additionalZoomFromKeys() const { return m_additionalZoomFromKeys; }
    // The clicks of the latest press in one series (1 single, 2 double, 3 triple, ...).
    int clickCount() const { return m_clickCount; }

    // NameOverlay: the text and picture of the hovered person; nothing without one.
    void buildNameOverlayString();
    static std::vector<GLEngineTextRun> stringForEvent(const Event &event);
    static std::vector<GLEngineTextRun> stringForFamilyEvent(const Event &event, const Person *partner);
    // The whole overlay text of a person (before it becomes a text texture).
    static std::vector<GLEngineTextRun> nameOverlayText(const Person &person);
    void generatePersonPictureForNameOverlay();

    // CheckObjectUnderMouse: the box under the pointer, after every frame (context current).
    void checkObjectUnderMouse();
    // The pointer in pixels from the view's lower-left corner; tests may give their own.
    using PointerLocation = std::function<QPointF()>;
    void setPointerLocation(PointerLocation location) { m_pointerLocation = std::move(location); }

    // Hooks.
    void handle(float seconds) override;
    void draw() override;
    // The objects as the engine draws them, except that a tube thinner than a pixel on the screen
    // goes into one batch of lines along its axis, drawn after everything else without writing
    // depth: llvmpipe spends most of a frame on the many threadlike triangles of distant tubes.
    void drawMeshObjects() override;
    void setThinTubesAsLines(bool lines) { m_thinTubesAsLines = lines; }
    // Boxes and whole tubes drawn from their merged corners (VirtualTree_IndexedMesh): the same
    // triangles, a sixth of the vertices to light. Off draws them as the engine does.
    void setIndexedBoxes(bool indexed) { m_indexedBoxes = indexed; }
    // Boxes and tubes that leave no visible light are left out: those under later ones of the same
    // mesh at the same place, size and turn that let less than 1/1024 through, however the others
    // over them lie (VirtualTree_Geometry::hiddenInTheirStacks). Thousands of boxes shown at once
    // stand stacked until the layout moves them apart, and so do the tubes between them; a tube
    // that becomes lines in part is never left out. Off draws every object.
    void setSkipBoxesHiddenInStacks(bool skip) { m_skipBoxesHiddenInStacks = skip; }
    // Of the last frame. A run of members of one stack in the same colour drawn one right after
    // another is drawn once with the alpha they blend to (VirtualTree_Geometry::alphasOfRuns).
    int boxesHiddenInStacks() const { return m_boxesHiddenInStacks; }
    int drawsMergedIntoRuns() const { return m_drawsMergedIntoRuns; }
    // Off draws every member of a run (runs need the boxes hidden in stacks left out).
    void setDrawRunsOnce(bool once) { m_drawRunsOnce = once; }
    // Of the last frame.
    int thinTubesDrawnAsLines() const { return m_thinTubesDrawnAsLines; }
    void frameDrawn() override;
    float perspectiveFarDistance() const override { return 250.0f; }
    QColor backgroundStartColor() const override;
    QColor backgroundEndColor() const override;
    void setupLighting() override;
    void draw2DOverlay() override;

    // The mesh object list may be changed only under handleLock() outside a frame.
    std::vector<std::shared_ptr<GLEngineMeshObject>> &meshObjectList() { return m_meshObjects; }

Q_SIGNALS:
    // On the main thread, after the target has heard of a run's start or end.
    void alignmentReported(bool started);

protected:
    // Events: clicks report the box under the pointer, a drag and the wheel turn the camera, the
    // wheel and a pinch move it, the arrow keys and the keypad's minus and plus keep it turning or
    // moving while held.
    bool event(QEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseDoubleClickEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void wheelEvent(QWheelEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void keyReleaseEvent(QKeyEvent *event) override;

private:
    void noteLayoutLockHold(std::chrono::steady_clock::duration hold);
    // A run under the running lock, with its reports; ofStartedRun for one of startThreadedAlign.
    void runAlignment(bool ofStartedRun);
    // Queued to the main thread; delivered only while the view and its target live. The end of a
    // started run that was not stopped keeps its layout.
    void reportAlignment(bool started, bool ofStartedRun, bool complete = false);
    void keepLayout();
    // The persons and links of the object graph, in order (see restoreKeptLayout).
    std::vector<const void *> graphShape() const;
    void clearObjectUnderMouse();
    // An object as GLEngineMeshObject::draw places and colours it (with that alpha), each mesh
    // from its merged corners.
    void drawIndexed(const GLEngineMeshObject &object, float alpha);
    // For each of m_drawnObjects the alpha it is drawn with, 0 for not drawn: hidden in its stack,
    // or drawn with the run of its stack that it ends (context current, the frame's matrices set).
    std::vector<float> alphasToDraw();
    // The same number for shared mesh data of the same vertices (the man's and the woman's box of
    // one model cover the same pixels).
    int geometryOf(const std::shared_ptr<GLEngineMeshData> &data);
    // The merged corners of shared mesh data, made on first use; nullptr for data drawn as it stands.
    const VirtualTree_IndexedMesh *indexedMeshFor(const std::shared_ptr<GLEngineMeshData> &data);
    QPointF pointerLocation() const;
    VirtualTree_ColorRule::Inputs colorInputs() const;

    std::vector<std::unique_ptr<VirtualTree_Node>> m_nodes;
    std::vector<VirtualTree_Person *> m_startBoxes;
    VirtualTree_3DViewHost *m_hostSubViewController = nullptr;
    float m_currentAmbientLightTime = 0.0f;
    VirtualTree_3DViewDelegate *m_delegate = nullptr;
    VirtualTree_Person *m_objectUnderMouse = nullptr;
    std::unique_ptr<GLEngineString> m_nameOverlayString;
    GLEngineVertex m_nameOverlayTargetPosition;
    GLEngineVertex m_nameOverlayCurrentPosition;
    std::shared_ptr<GLEngineTexture> m_nameOverlayPersonPicture;
    float m_nameOverlayCurrentOpacity = 0.0f;
    float m_nameOverlayTargetOpacity = 0.0f;
    GLEngineVertex m_additionalRotationFromKeys;
    float m_additionalZoomFromKeys = 0.0f;
    QDateTime m_firstBirthDate;
    QDateTime m_lastBirthDate;
    bool m_enlargeBookmarkedPersons = false;
    int m_connectionsColor = 0;
    std::atomic<float> m_parentsDistance = 0.0f;
    std::atomic<float> m_childsDistance = 0.0f;
    bool m_showPersonPictures = false;
    std::atomic<int> m_alignmentMode = 0;
    std::atomic<bool> m_forceAlignmentThreadToStop = false;
    std::mutex m_alignmentThreadRunningLock;
    std::vector<std::thread> m_alignmentThreads;
    int m_alignmentRunsPending = 0;
    QPointer<QObject> m_alignmentNotificationsTarget;
    QByteArray m_alignmentStartSelector;
    QByteArray m_alignmentEndSelector;
    std::atomic<double> m_longestLayoutLockHold = 0.0;
    AlignmentTreeObserver m_alignmentTreeObserver;
    std::unique_ptr<VirtualTree_3DViewLayout> m_layout;
    // The colour inputs of one resetObjectColors, so that each box's resetColor does not read the
    // settings again.
    std::optional<VirtualTree_ColorRule::Inputs> m_colorInputsDuringReset;
    PointerLocation m_pointerLocation;
    QRectF m_lastNameOverlayFrame;
    float m_tubeRadius = 0.0f;
    bool m_thinTubesAsLines = true;
    int m_thinTubesDrawnAsLines = 0;
    std::vector<VirtualTree_Geometry::LineVertex> m_thinTubeLines;
    bool m_indexedBoxes = true;
    bool m_skipBoxesHiddenInStacks = true;
    int m_boxesHiddenInStacks = 0;
    int m_drawsMergedIntoRuns = 0;
    bool m_drawRunsOnce = true;
    std::vector<std::pair<std::shared_ptr<GLEngineMeshData>, int>> m_meshGeometries;
    // The objects of the frame being drawn, in order.
    std::vector<GLEngineMeshObject *> m_drawnObjects;
    // Of each of m_drawnObjects: the part drawn as a tube (all of a box), none when all of it
    // became lines; and whether none of it did.
    std::vector<std::optional<VirtualTree_Geometry::TubePart>> m_tubeParts;
    std::vector<bool> m_wholeTubes;
    // By the shared mesh data, which each entry holds (so that no other data takes its address);
    // emptied with the shared mesh data.
    std::unordered_map<const GLEngineMeshData *,
                       std::pair<std::shared_ptr<GLEngineMeshData>, VirtualTree_IndexedMesh>>
        m_indexedMeshs;
    // The merged corners the client arrays point at during drawMeshObjects (nullptr: others).
    const VirtualTree_IndexedMesh *m_boundIndexedMesh = nullptr;
    // The press series: when and where the last press was, and its count.
    quint64 m_lastPressTimestamp = 0;
    QPointF m_lastPressPosition;
    int m_clickCount = 0;
    std::optional<QPointF> m_lastDragPosition;
};
