#pragma once
// The root of every drawable of a drawing layer: a movable, rotatable item whose whole state is
// one dictionary of named property values, written only through setValueForKeyPath() (the write
// path keeps the layer's views, its extent and its observers up to date), with a second
// dictionary of inspector entries that says how each property is edited.
//
// Ownership: drawables are held by std::shared_ptr (the layer, connection-line ends, selections
// and the inspector all hold them). The host layer and the view of a draw pass are not owned.
// Objects are created with create<T>(layer) or, when read from an archive, by the drawable
// registry; either way addStandardProperties() of the most derived class has run.

#include "drawing/objects/InspectorEntry.h"
#include "platform/foundation/KeyedArchiver.h"
#include "platform/foundation/Result.h"

#include <QHash>
#include <QList>
#include <QPointF>
#include <QRectF>
#include <QSizeF>
#include <QString>
#include <QStringList>
#include <QVariant>

#include <functional>
#include <memory>
#include <optional>
#include <typeindex>
#include <vector>

class Drawplane;
class DrawplaneView;
class KeyedUnarchiver;
class QImage;
class QPainter;

class GraphicsBaseObject;
using GraphicsObjectPtr = std::shared_ptr<GraphicsBaseObject>;
using PropertyDictionary = QHash<QString, QVariant>;
using InspectorEntries = QHash<QString, InspectorEntry>;

class GraphicsBaseObject : public KeyedArchivable, public std::enable_shared_from_this<GraphicsBaseObject> {
public:
    // Called with the object and the key path written, after the value is stored.
    using Observer = std::function<void(GraphicsBaseObject &object, const QString &keyPath)>;
    using Token = quint64;

    GraphicsBaseObject();
    ~GraphicsBaseObject() override;
    GraphicsBaseObject(const GraphicsBaseObject &) = delete;
    GraphicsBaseObject &operator=(const GraphicsBaseObject &) = delete;

    // A new object of class T on the layer (which may be null), made with the arguments (a chart
    // box's pane, read by its defaults). It is not in the layer yet: its creator adds it with
    // Drawplane::addGraphicsObject().
    template <typename T, typename... Arguments>
    static std::shared_ptr<T> create(Drawplane *layer = nullptr, Arguments &&...arguments)
    {
        auto object = std::make_shared<T>(std::forward<Arguments>(arguments)...);
        static_cast<GraphicsBaseObject *>(object.get())->initWithDrawplane(layer);
        return object;
    }

    // "properties." + key: the address by which other code writes a property.
    static QString keyPathForProperty(const QString &key);

    // The write path. A key path "properties.<key>" stores the value under the key (an invalid
    // value removes it); observers of the key path are told; the layer is told as described in
    // the class comment. An object without a layer only stores the value.
    virtual void setValueForKeyPath(const QVariant &value, const QString &keyPath);
    virtual QVariant valueForKeyPath(const QString &keyPath) const;
    // setValueForKeyPath() with the key path of the property.
    void setPropertyValue(const QString &key, const QVariant &value);
    // The stored value; invalid when absent.
    QVariant propertyValue(const QString &key) const;

    // Typed reads with a fallback for an absent value (or one of another kind).
    QPointF pointProperty(const QString &key, QPointF fallback = {}) const;
    QSizeF sizeProperty(const QString &key, QSizeF fallback = {}) const;
    double numberProperty(const QString &key, double fallback = 0) const;
    bool boolProperty(const QString &key, bool fallback = false) const;
    // A plain string property; empty for rich text or anything else.
    QString stringProperty(const QString &key) const;
    // The HTML of a rich-text property (AttributedString); a plain string as HTML showing it
    // literally.
    QString richTextProperty(const QString &key) const;
    // Binary data (pictures are stored as PNG); empty when absent or of another kind.
    QByteArray dataProperty(const QString &key) const;
    // The picture in a property's PNG data, decoded with the limits of stored pictures; null
    // when there is none.
    QImage pictureProperty(const QString &key) const;
    // A colour property; invalid when absent.
    QColor colorProperty(const QString &key) const;

    Token addObserver(const QString &keyPath, Observer observer);
    void removeObserver(Token token);
    // Told once, just before the layer removes the object (see Drawplane::removeGraphicsObject).
    Token addWillBeDeletedObserver(std::function<void(GraphicsBaseObject &object)> observer);
    void removeWillBeDeletedObserver(Token token);
    void objectWillBeDeleted();

    void setHostDrawplane(Drawplane *layer) { m_hostDrawplane = layer; }
    // The object's place in its layer's drawing order, kept by the layer.
    size_t layerIndex() const { return m_layerIndex; }
    void setLayerIndex(size_t index) { m_layerIndex = index; }
    Drawplane *hostDrawplane() const { return m_hostDrawplane; }
    // The whole dictionary (for an object that keeps its defaults shared, made from the defaults
    // and the object's own values).
    PropertyDictionary properties() const;
    const InspectorEntries &userInterfaceProperties() const { return m_userInterfaceProperties; }

    bool isSelectedInView(const DrawplaneView *view) const;
    // Index of the resize (or rotate) handle whose 16-pixel square holds the layer point, tested
    // in the unrotated frame; -1 for none. offset gets the square's centre minus that point.
    int checkPointInHandle(const QPointF &point, QPointF *offset, const DrawplaneView *view) const;
    int checkPointInRotateHandle(const QPointF &point, QPointF *offset, const DrawplaneView *view) const;

    // The draw pass: rotated about centerPoint(), content unless hidden, handles when selected in
    // the view and drawing to the screen. view is null when drawing into an image.
    void drawWithClipRect(QPainter &painter, const QRectF &clipRect, DrawplaneView *view);
    virtual void innerDraw(QPainter &painter, bool selected);
    virtual void innerDrawSelectionHandlesInView(QPainter &painter, const DrawplaneView *view);

    // Hooks around a resize or rotate gesture; the rotation slider's begin and end messages.
    virtual void beginResizeObject() {}
    virtual void endResizeObject() {}
    virtual void beginRotateObject() {}
    virtual void endRotateObject() {}
    // Sends the operation of that name ("beginRotateObject" ...); false for an unknown name.
    virtual bool performSelector(const QString &selector);

    // Declares that addStandardProperties() of exactly the class T gives every object the same
    // keys, values and entries (it reads nothing of the object, its layer or its pane): it then
    // runs once for T, and each new object shares the result. Subclasses of T are not covered
    // (they may add defaults of their own that do depend on the object); each declares its own.
    template <typename T> static void declareStateFreeStandardProperties()
    {
        declareStateFreeStandardProperties(std::type_index(typeid(T)));
    }
    static void declareStateFreeStandardProperties(std::type_index type);
    bool hasStateFreeStandardProperties() const;

    // The key paths whose writes observers of keyPath are told of as well, as a write of keyPath
    // itself: "properties.rotation" for "properties.origin" (a rotation moves what the origin
    // places). Subclasses add theirs to the superclass's.
    virtual QStringList keyPathsForValuesAffectingKeyPath(const QString &keyPath) const;

    void moveObjectTo(const QPointF &point);
    // Sets the rotation to the angle (absolute, not an increment).
    void rotateObjectBy(double degrees);

    virtual void beginMoveHandleAtIndex(int index, const QPointF &withPoint);
    virtual void moveHandleAtIndex(int index, const QPointF &toPoint);
    virtual void endMoveHandleAtIndex(int index);
    // Handle positions relative to origin().
    virtual QList<QPointF> resizeHandlePositions() const;
    virtual QList<QPointF> rotateHandlePositions() const;
    virtual double rotateHandleAtIndex(int index, double byDegree);
    virtual QPointF centerPointForRotateHandle(int index) const;
    virtual QSizeF minimumFrameSize() const;
    virtual QSizeF maximumFrameSize() const;
    // Layer rectangle of the object as the layer sizes its views by it.
    virtual QRectF bounds() const;
    virtual QRectF boundsForViewFrameCheck() const;
    // Everything the object can paint (shadows, line widths, curve bulges, arrow heads): what a
    // redraw, a skipped draw or an export must cover. At least bounds().
    virtual QRectF drawingExtent() const;
    // (0, 0) means the object offers no connection point.
    virtual QPointF connectionPointFromPoint(const QPointF &point) const;
    virtual QPointF centerPoint() const;
    virtual bool wholeObjectMovable() const;
    virtual bool isBackgroundObject() const;
    virtual bool checkPointInObject(const QPointF &point) const;
    virtual bool checkObjectInRect(const QRectF &rect) const;
    virtual bool objectHasBeenClickedAtPoint(const QPointF &point);
    virtual bool objectHasBeenDoubleClickedAtPoint(const QPointF &point);
    // Other drawables this one refers to in its archive (a connection line's ends); a reader
    // accepts them only when they belong to the same drawing.
    virtual std::vector<GraphicsObjectPtr> referencedObjects() const { return {}; }

    // bounds(), boundsForViewFrameCheck() and drawingExtent() remembered until the next write.
    QRectF cachedBounds() const;
    QRectF cachedFrameCheckBounds() const;
    QRectF cachedDrawingExtent() const;

    QPointF origin() const { return m_origin; }
    double rotation() const { return m_rotation; }
    bool isHidden() const { return m_hidden; }

    // Archiving: "propertiesData", a keyed archive of the whole property dictionary.
    QStringList archiveClasses() const override;
    void encodeWithCoder(KeyedArchiver &coder) const override;
    // Encodes the property archive ahead of the layer's archive, which does this for many objects
    // at once on several threads; a failure is left for the layer's archive to report.
    void prepareArchivedProperties() const;
    bool hasArchivedProperties() const { return !m_archivedProperties.isEmpty(); }
    // Reads the stored properties over the defaults, strictly (see the drawable registry); an
    // error leaves the object unusable, and the reader drops it.
    virtual Result<void> initWithCoder(KeyedUnarchiver &coder);
    // The strict part of reading: the stored properties of an archive checked and written over
    // properties, which hold the class's defaults; whether every value stayed as stored. A chart
    // reader runs it ahead on other threads for an object of each class (PreparedProperties).
    Result<bool> mergeStoredProperties(const PropertyDictionary &stored,
                                       PropertyDictionary &properties) const;

    // Gives the object its class defaults without a layer: what the registry does before
    // initWithCoder().
    void prepareForDecoding();
    // prepareForDecoding() and initWithCoder(), as the registry reads an object: the typed copies
    // of the properties are taken once, when initWithCoder() has read them.
    Result<void> readWithCoder(KeyedUnarchiver &coder);

    double currentViewScalingFactor() const { return m_currentViewScalingFactor; }
    DrawplaneView *currentViewForDrawing() const { return m_currentViewForDrawing; }

protected:
    // For a class of many objects that differ in a few values (a timeline's bars): the object's
    // dictionary stays the default table its class shares (see StandardPropertiesPart), and the
    // values written later, or read from an archive, that differ from it are kept beside it. Each
    // object so costs a handful of values instead of a dictionary of its own. Called by the
    // constructor.
    void keepDefaultsShared() { m_keepsDefaultsShared = true; }
    // A default of this object alone, stored without telling anyone as addStandardProperties()
    // stores the shared ones; kept beside them when the object keeps its defaults shared.
    void setOwnDefault(const QString &key, const QVariant &value);
    // For readers that change a property beside the write path: the next save writes the
    // property archive anew instead of the one read.
    void discardArchivedProperties() { m_archivedProperties.clear(); }
    virtual void initWithDrawplane(Drawplane *layer);
    // Adds the class's keys and inspector entries, writing straight into the two dictionaries.
    // Subclasses call the superclass first. It runs for every object, at creation and before the
    // object reads its archive, so defaults may follow the object's own state (what its
    // constructor set). A class whose defaults depend on nothing but the class declares so with
    // declareStateFreeStandardProperties(), and its result is then made once and shared.
    virtual void addStandardProperties();
    // Taken at the top of a library class's addStandardProperties(): that class's part of the
    // defaults depends only on the class and on what signature holds (a box's frame limits), so an
    // object of a subclass that makes its own defaults takes the part made before for the same
    // signature instead of making it again (taken() answers true: return at once), and the first
    // one made is kept when the scope ends. It acts only when the dictionaries are still empty,
    // as they are when each class calls its superclass first.
    class StandardPropertiesPart final {
    public:
        StandardPropertiesPart(GraphicsBaseObject &object, const std::type_info &type,
                               QVariant signature = {});
        ~StandardPropertiesPart();
        StandardPropertiesPart(const StandardPropertiesPart &) = delete;
        StandardPropertiesPart &operator=(const StandardPropertiesPart &) = delete;
        bool taken() const { return m_taken; }

    private:
        GraphicsBaseObject &m_object;
        const std::type_info &m_type;
        QVariant m_signature;
        bool m_startedEmpty = false;
        bool m_taken = false;
    };
    // The keys a class knows beyond those with a default, with an example of their kind
    // (blendColor: a colour); used to check stored values. For a class with state-free defaults
    // it and clampedPropertyValue() run on other threads, for an object of the class, while a
    // chart is read: there they must not depend on the object's state either.
    virtual PropertyDictionary knownPropertiesWithoutDefault() const;
    // Called after a value was stored by the write path or read from an archive, so classes can
    // keep typed copies of the keys they read on every draw and hit test.
    virtual void propertyDidChange(const QString &key);
    // A stored value that passed the type checks, limited to what the class can draw (sizes to
    // the frame limits, widths and counts to sane ranges).
    virtual QVariant clampedPropertyValue(const QString &key, const QVariant &value) const;
    // Forgets the cached rectangles (a drag changed what centerPoint() answers).
    void geometryDidChange();
    // Tells the observers of the key path, as a write of it would.
    void notifyObserversOfKeyPath(const QString &keyPath) { notifyObservers(keyPath); }

    PropertyDictionary m_properties;
    InspectorEntries m_userInterfaceProperties;

private:
    friend class GraphicsBaseObjectAccess;
    void applyStandardProperties(bool typedCopies = true);
    // The stored value of the key; null when absent.
    const QVariant *storedValue(const QString &key) const;
    // Stores the value under the key; an invalid value removes it.
    void storeValue(const QString &key, const QVariant &value);
    // Takes a whole dictionary read from an archive.
    void adoptProperties(PropertyDictionary properties);
    void notifyObservers(const QString &keyPath);
    int handleAt(const QList<QPointF> &handles, const QPointF &point, QPointF *offset,
                 const DrawplaneView *view) const;

    struct ObserverEntry {
        Token token;
        QString keyPath;
        QStringList affectedBy; // keyPathsForValuesAffectingKeyPath(keyPath), asked once
        Observer observer;
    };
    struct DeletionEntry {
        Token token;
        std::function<void(GraphicsBaseObject &)> observer;
    };

    Drawplane *m_hostDrawplane = nullptr;
    size_t m_layerIndex = 0;
    DrawplaneView *m_currentViewForDrawing = nullptr;
    double m_currentViewScalingFactor = 1.0;
    QPointF m_origin;
    double m_rotation = 0;
    bool m_hidden = false;
    std::vector<ObserverEntry> m_observers;
    std::vector<DeletionEntry> m_deletionObservers;
    Token m_nextToken = 1;
    Result<QByteArray> encodedProperties() const;
    // The last "propertiesData" written, until a property changes: a saved chart is mostly
    // unchanged since its last save.
    mutable QByteArray m_archivedProperties;
    // The defaults addStandardProperties() gave this object (shared by every object of a class
    // with state-free defaults): a default the object no longer has is archived as null.
    PropertyDictionary m_standardProperties;
    // The values of an object that keeps its defaults shared where they differ from them; an
    // invalid value is a default the object no longer has.
    std::vector<std::pair<QString, QVariant>> m_ownValues;
    bool m_keepsDefaultsShared = false;
    // Set by readWithCoder() until initWithCoder() has taken the typed copies.
    bool m_typedCopiesPending = false;
    mutable bool m_cacheValid = false;
    mutable QRectF m_bounds;
    mutable QRectF m_frameBounds;
    mutable QRectF m_drawingExtent;
};

Q_DECLARE_METATYPE(GraphicsObjectPtr)
