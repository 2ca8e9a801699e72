/*
 * Keeps a drawable's properties as a dictionary of class defaults plus the object's own
 * differences, and derives typed members, cached rectangles and archive bytes from it. An object
 * gets its defaults after construction, through initWithDrawplane(), prepareForDecoding() or
 * readWithCoder(), and nothing else here is meaningful before that. A write by key path runs
 * through one method that stores the value, drops the caches, refreshes the typed members, calls
 * observers and then tells the layer what to repaint. Reading an archive merges checked values
 * over the defaults and keeps the original bytes if nothing had to be altered. Drawing and handle
 * hit tests share one coordinate scheme: positions relative to the origin, rotated about the
 * centre point.
 */
#include "drawing/objects/GraphicsBaseObject.h"

#include "drawing/BezierPathAdditions.h"
#include "drawing/GraphicsUtilities.h"
#include "drawing/objects/AttributedString.h"
#include "drawing/objects/Drawplane.h"
#include "drawing/objects/DrawplaneView.h"
#include "drawing/objects/GraphicsConnectionLine.h"
#include "drawing/objects/GraphicsFramedTextBox.h"
#include "drawing/objects/GraphicsText.h"
#include "drawing/objects/PreparedProperties.h"
#include "drawing/objects/PropertyChecks.h"
#include "platform/foundation/KeyedUnarchiver.h"
#include "platform/foundation/LocalizedString.h"

#include <QColor>
#include <QLoggingCategory>
#include <QPainter>

#include <algorithm>
#include <cmath>
#include <optional>
#include <typeindex>
#include <unordered_map>

using namespace Qt::StringLiterals;

namespace {

Q_LOGGING_CATEGORY(drawplaneLog, "arborly.drawplane")

const QString propertiesPrefix = u"properties."_s;

// What a class declared state-free shares: its defaults and inspector entries, made once by its
// addStandardProperties() (until then, made is false).
struct StandardProperties {
    bool made = false;
    PropertyDictionary properties;
    InspectorEntries entries;
};

// The classes declared state-free, the library's own from the start. Main thread only.
std::unordered_map<std::type_index, StandardProperties> &stateFreeClasses()
{
    // Local to the function, so it is built on the first call, even when a class declares itself
    // from a static initialiser in another translation unit.
    static std::unordered_map<std::type_index, StandardProperties> classes{
        {typeid(GraphicsBaseObject), {}},     {typeid(GraphicsBox), {}},  {typeid(GraphicsFramedBox), {}},
        {typeid(GraphicsFramedTextBox), {}},  {typeid(GraphicsText), {}}, {typeid(GraphicsLine), {}},
        {typeid(GraphicsConnectionLine), {}},
    };
    return classes;
}

// Objects come in runs of one class (a chart's boxes, then its lines): the last class looked up
// is remembered. A declaration forgets it.
struct LastClass {
    const std::type_info *type = nullptr;
    // Stays valid as the map grows, since an unordered_map does not move its elements on a rehash.
    // Null is remembered too: it means the class was looked up and is not declared.
    StandardProperties *entry = nullptr;
};
LastClass lastClass;

// The entry of the object's class; null for a class whose objects make their own defaults.
StandardProperties *stateFreeEntry(const GraphicsBaseObject &object)
{
    // On a reference to a polymorphic object typeid gives the object's real class, not
    // GraphicsBaseObject.
    const std::type_info &type = typeid(object);
    // Comparing addresses is a shortcut. If one type had two type_info objects, the only cost
    // would be another lookup, as the map itself compares by type_index.
    if (&type != lastClass.type) {
        const auto found = stateFreeClasses().find(std::type_index(type));
        lastClass = {&type, found != stateFreeClasses().end() ? &found->second : nullptr};
    }
    return lastClass.entry;
}

// Side of a handle in screen pixels. The handle code writes half of it out as 8, so a new size has
// to be changed there as well.
constexpr qreal handleSize = 16;

} // namespace

GraphicsBaseObject::GraphicsBaseObject() = default;

GraphicsBaseObject::~GraphicsBaseObject() = default;

QString GraphicsBaseObject::keyPathForProperty(const QString &key)
{
    return propertiesPrefix + key;
}

// Must run on a finished object: inside the constructor typeid would still name the base class,
// and the defaults of the wrong class would be applied.
void GraphicsBaseObject::initWithDrawplane(Drawplane *layer)
{
    m_hostDrawplane = layer;
    applyStandardProperties();
    // During an editing run the view size is left alone, as setValueForKeyPath() does too.
    if (layer && !layer->isEditing())
        layer->setOptimalViewSizeForAllObjectsAndAdjustTopLeftWithDrawOffset(true);
}

void GraphicsBaseObject::prepareForDecoding()
{
    applyStandardProperties();
}

// Skips the typed members while applying defaults, because initWithCoder() fills them once the
// stored values are in. The pending flag makes it do so even when the archive holds no properties.
Result<void> GraphicsBaseObject::readWithCoder(KeyedUnarchiver &coder)
{
    applyStandardProperties(false);
    m_typedCopiesPending = true;
    return initWithCoder(coder);
}

namespace {

// The library classes' parts of the defaults, by class, with the signature they were made for.
struct Part {
    // Whatever the defaults depend on besides the class. A part is reused only for an equal
    // signature, and one part is kept per class, so a different signature replaces it.
    QVariant signature;
    PropertyDictionary properties;
    InspectorEntries entries;
};

std::unordered_map<std::type_index, Part> &partsByClass()
{
    static std::unordered_map<std::type_index, Part> parts;
    return parts;
}

} // namespace

// Wraps the body of an addStandardProperties(): the constructor either fills the object from the
// remembered part or lets the body run, and the destructor then remembers the result. It has to be
// a named local that lives to the end of the body, or the part would be recorded before the
// inserts.
GraphicsBaseObject::StandardPropertiesPart::StandardPropertiesPart(GraphicsBaseObject &object,
                                                                   const std::type_info &type,
                                                                   QVariant signature)
    : m_object(object), m_type(type), m_signature(std::move(signature))
{
    // With entries already present, a part recorded at the end would mix in what others had added,
    // so such a run neither takes nor records anything.
    m_startedEmpty = object.m_properties.isEmpty() && object.m_userInterfaceProperties.isEmpty();
    if (!m_startedEmpty)
        return;
    const auto found = partsByClass().find(std::type_index(type));
    if (found == partsByClass().end() || found->second.signature != m_signature)
        return;
    object.m_properties = found->second.properties;
    object.m_userInterfaceProperties = found->second.entries;
    m_taken = true;
}

GraphicsBaseObject::StandardPropertiesPart::~StandardPropertiesPart()
{
    // Records what the object holds at this moment, including anything a base class added while
    // this part was alive.
    if (m_startedEmpty && !m_taken)
        partsByClass()[std::type_index(m_type)] = {m_signature, m_object.m_properties,
                                                   m_object.m_userInterfaceProperties};
}

void GraphicsBaseObject::declareStateFreeStandardProperties(std::type_index type)
{
    // A class declared twice keeps its entry and the defaults already made for it.
    stateFreeClasses().try_emplace(type);
    // The remembered lookup may be a null for this very class; kept, it would hide the new
    // declaration.
    lastClass = {};
}

bool GraphicsBaseObject::hasStateFreeStandardProperties() const
{
    return stateFreeEntry(*this) != nullptr;
}

// Resets the object to its class's defaults, dropping its own values and the cached archive. With
// typedCopies false the caller has to call propertyDidChange() with an empty key later, or origin,
// rotation and hidden keep their former values.
void GraphicsBaseObject::applyStandardProperties(bool typedCopies)
{
    const auto addOwn = [this] {
        // Both containers must be empty before addStandardProperties() runs, since a
        // StandardPropertiesPart works only on an object that started empty.
        m_properties.clear();
        m_userInterfaceProperties.clear();
        m_properties.reserve(5);
        m_userInterfaceProperties.reserve(5);
        addStandardProperties();
    };
    if (StandardProperties *shared = stateFreeEntry(*this)) {
        if (!shared->made) {
            // The first object of a declared class makes the defaults and leaves them for the
            // others, so they must not depend on that object's state.
            addOwn();
            *shared = StandardProperties{true, m_properties, m_userInterfaceProperties};
        }
        m_properties = shared->properties;
        m_userInterfaceProperties = shared->entries;
    } else {
        addOwn();
    }
    // Shares its data with m_properties until one of them is written. initWithCoder() uses that to
    // recognise an object still at its defaults, and encodedProperties() uses the copy to find
    // removed ones.
    m_standardProperties = m_properties;
    m_ownValues.clear();
    m_archivedProperties.clear();
    if (typedCopies)
        propertyDidChange(QString());
    m_cacheValid = false;
}

void GraphicsBaseObject::addStandardProperties()
{
    // When the part was taken, the dictionaries are already filled and the inserts below are
    // skipped.
    const StandardPropertiesPart part(*this, typeid(GraphicsBaseObject));
    if (part.taken())
        return;
    m_properties.insert(u"origin"_s, QPointF(0, 0));
    m_properties.insert(u"hidden"_s, false);
    m_properties.insert(u"rotation"_s, 0.0);
    InspectorEntry rotation;
    rotation.editorClass = u"Slider"_s;
    rotation.editorTitle = localizedString(u"_Rotation"_s, u"Drawplane"_s);
    rotation.minValue = 0;
    rotation.maxValue = 360;
    rotation.numberOfTickMarks = 30;
    // These names are looked up in performSelector(), so a renamed selector has to be changed in
    // both places.
    rotation.beginSelector = u"beginRotateObject"_s;
    rotation.endSelector = u"endRotateObject"_s;
    rotation.order = 10;
    m_userInterfaceProperties.insert(u"rotation"_s, rotation);
}

PropertyDictionary GraphicsBaseObject::knownPropertiesWithoutDefault() const
{
    // Written by the view while a group drag runs.
    return {{u"originBeforeDragging"_s, QPointF()}};
}

// Copies origin, rotation and hidden from the dictionary into members, which drawing and hit tests
// read without a lookup. An empty key refreshes all three. Any code that changes stored values has
// to call this afterwards.
void GraphicsBaseObject::propertyDidChange(const QString &key)
{
    const bool all = key.isEmpty();
    if (all || key == u"origin"_s)
        m_origin = pointProperty(u"origin"_s);
    if (all || key == u"rotation"_s)
        m_rotation = numberProperty(u"rotation"_s);
    if (all || key == u"hidden"_s)
        m_hidden = boolProperty(u"hidden"_s);
}

void GraphicsBaseObject::geometryDidChange()
{
    m_cacheValid = false;
}

void GraphicsBaseObject::setPropertyValue(const QString &key, const QVariant &value)
{
    setValueForKeyPath(value, keyPathForProperty(key));
}

// The full write path, with observers, layer and repainting. A key path without the properties
// prefix is logged and ignored. An invalid value removes the property.
void GraphicsBaseObject::setValueForKeyPath(const QVariant &value, const QString &keyPath)
{
    if (!keyPath.startsWith(propertiesPrefix)) {
        qCWarning(drawplaneLog, "A drawable has no key path %s", qPrintable(keyPath));
        return;
    }
    Drawplane *const layer = m_hostDrawplane;
    const bool editing = layer && layer->isEditing();
    QRectF oldExtent;
    QRectF oldFrame;
    if (layer) {
        // Both rectangles must be read before the store: afterwards the old geometry is gone, and
        // the place the object leaves would not be repainted.
        oldExtent = cachedDrawingExtent();
        oldFrame = cachedFrameCheckBounds();
        if (!editing)
            layer->invalidateRectOnViews(oldExtent);
    }

    const QString key = keyPath.mid(propertiesPrefix.size());
    // The cached bytes describe the old values; kept, they would be written out by the next
    // encodeWithCoder().
    m_archivedProperties.clear();
    storeValue(key, value);
    m_cacheValid = false;
    propertyDidChange(key);
    // Comes after the store and the typed members, so an observer that reads the object back sees
    // the new state.
    notifyObservers(keyPath);

    // An observer may have taken the object out of its layer.
    if (!layer || m_hostDrawplane != layer)
        return;
    layer->callDrawplaneChangedActionWithObject(*this);
    layer->objectFrameDidChange(*this, oldFrame, cachedFrameCheckBounds());
    if (!editing) {
        // The old extent was invalidated before the store, this is the new one. An object moved
        // from x 0 to x 200 needs both places repainted.
        layer->invalidateRectOnViews(cachedDrawingExtent());
        layer->setOptimalViewSizeForAllObjectsAndAdjustTopLeftWithDrawOffset(false);
    } else {
        // While editing, nothing is repainted here; the layer is handed one rectangle covering the
        // old and the new place.
        layer->noteAreaChangedWhileEditing(oldExtent.united(cachedDrawingExtent()));
    }
}

QVariant GraphicsBaseObject::valueForKeyPath(const QString &keyPath) const
{
    if (!keyPath.startsWith(propertiesPrefix))
        return {};
    return propertyValue(keyPath.mid(propertiesPrefix.size()));
}

// Looks through the object's own values first, then the defaults. An own entry with an invalid
// value marks a removed default and gives null instead of falling through. The pointer leads into
// the object's containers, so it must not be held across a write.
const QVariant *GraphicsBaseObject::storedValue(const QString &key) const
{
    for (const auto &[ownKey, value] : m_ownValues) {
        if (ownKey == key)
            return value.isValid() ? &value : nullptr;
    }
    const auto found = m_properties.constFind(key);
    return found != m_properties.cend() ? &*found : nullptr;
}

QVariant GraphicsBaseObject::propertyValue(const QString &key) const
{
    const QVariant *value = storedValue(key);
    return value ? *value : QVariant();
}

// Keeps only differences from the defaults. With a default rotation of 0.0, storing 45.0 adds an
// own entry and storing 0.0 again erases it. Storing an invalid value adds an entry that hides the
// default, while for a key without a default it just erases the own entry.
void GraphicsBaseObject::storeValue(const QString &key, const QVariant &value)
{
    // Without shared defaults the dictionary holds the current values directly and m_ownValues is
    // not used.
    if (!m_keepsDefaultsShared) {
        if (value.isValid())
            m_properties.insert(key, value);
        else
            m_properties.remove(key);
        return;
    }
    // A value of another kind than the default is kept even when it compares equal (1 and 1.0):
    // the archive writes the kind.
    const auto standard = m_properties.constFind(key);
    // Removing a key counts as the default state exactly when the class has no default for it.
    const bool isDefault = value.isValid()
                               ? standard != m_properties.cend() &&
                                     standard->metaType() == value.metaType() && *standard == value
                               : standard == m_properties.cend();
    const auto own = std::find_if(m_ownValues.begin(), m_ownValues.end(),
                                  [&key](const auto &entry) { return entry.first == key; });
    if (isDefault) {
        if (own != m_ownValues.end())
            m_ownValues.erase(own);
    } else if (own != m_ownValues.end()) {
        own->second = value;
    } else {
        m_ownValues.emplace_back(key, value);
    }
}

// Stores a value without telling observers or the layer and without a repaint. The class's
// defaults in m_standardProperties stay as they were, so the value still counts as the object's
// own.
void GraphicsBaseObject::setOwnDefault(const QString &key, const QVariant &value)
{
    storeValue(key, value);
    m_archivedProperties.clear();
    m_cacheValid = false;
    propertyDidChange(key);
}

PropertyDictionary GraphicsBaseObject::properties() const
{
    // Without own values the shared dictionary is handed out as it is, and no entries are copied.
    if (m_ownValues.empty())
        return m_properties;
    PropertyDictionary all = m_properties;
    for (const auto &[key, value] : m_ownValues) {
        if (value.isValid())
            all.insert(key, value);
        else
            all.remove(key);
    }
    return all;
}

// Makes the given dictionary the complete set of properties: what it lacks is removed, defaults
// included. The typed members, cached bounds and archive bytes are left to the caller.
void GraphicsBaseObject::adoptProperties(PropertyDictionary properties)
{
    if (!m_keepsDefaultsShared) {
        m_properties = std::move(properties);
        return;
    }
    // Old differences would otherwise survive for keys the new dictionary lacks, and the second
    // loop, which appends without a search, could add a key twice.
    m_ownValues.clear();
    for (auto it = properties.cbegin(); it != properties.cend(); ++it)
        storeValue(it.key(), it.value());
    for (auto it = m_properties.cbegin(); it != m_properties.cend(); ++it) {
        // An invalid own value hides a default that the new dictionary does not contain.
        if (!properties.contains(it.key()))
            m_ownValues.emplace_back(it.key(), QVariant());
    }
}

// Accepts a stored size as well, width as x and height as y, so a size of 30 by 20 reads as the
// point (30, 20). Anything else gives the fallback; sizeProperty() does the reverse.
QPointF GraphicsBaseObject::pointProperty(const QString &key, QPointF fallback) const
{
    const QVariant value = propertyValue(key);
    if (value.metaType() == QMetaType::fromType<QPointF>())
        return value.toPointF();
    if (value.metaType() == QMetaType::fromType<QSizeF>()) {
        const QSizeF size = value.toSizeF();
        return {size.width(), size.height()};
    }
    return fallback;
}

QSizeF GraphicsBaseObject::sizeProperty(const QString &key, QSizeF fallback) const
{
    const QVariant value = propertyValue(key);
    if (value.metaType() == QMetaType::fromType<QSizeF>())
        return value.toSizeF();
    if (value.metaType() == QMetaType::fromType<QPointF>()) {
        const QPointF point = value.toPointF();
        return {point.x(), point.y()};
    }
    return fallback;
}

double GraphicsBaseObject::numberProperty(const QString &key, double fallback) const
{
    const QVariant value = propertyValue(key);
    bool ok = false;
    const double number = value.toDouble(&ok);
    return ok && PropertyChecks::isNumber(value) ? number : fallback;
}

bool GraphicsBaseObject::boolProperty(const QString &key, bool fallback) const
{
    const QVariant value = propertyValue(key);
    // Any number other than zero is true, 0.5 included.
    return PropertyChecks::isNumber(value) ? value.toDouble() != 0 : fallback;
}

QString GraphicsBaseObject::stringProperty(const QString &key) const
{
    const QVariant value = propertyValue(key);
    return value.typeId() == QMetaType::QString ? value.toString() : QString();
}

// Always gives HTML: rich text as stored, plain text escaped, so that a < in it shows as a
// character instead of opening a tag.
QString GraphicsBaseObject::richTextProperty(const QString &key) const
{
    const QVariant value = propertyValue(key);
    if (AttributedString::holds(value))
        return value.value<AttributedString>().html;
    return value.typeId() == QMetaType::QString ? value.toString().toHtmlEscaped() : QString();
}

QByteArray GraphicsBaseObject::dataProperty(const QString &key) const
{
    const QVariant value = propertyValue(key);
    return value.typeId() == QMetaType::QByteArray ? value.toByteArray() : QByteArray();
}

QImage GraphicsBaseObject::pictureProperty(const QString &key) const
{
    return PropertyChecks::pictureFromData(dataProperty(key));
}

QColor GraphicsBaseObject::colorProperty(const QString &key) const
{
    const QVariant value = propertyValue(key);
    return value.metaType() == QMetaType::fromType<QColor>() ? value.value<QColor>() : QColor();
}

GraphicsBaseObject::Token GraphicsBaseObject::addObserver(const QString &keyPath, Observer observer)
{
    // Both kinds of observers draw from one counter, so a token belongs to a single entry across
    // the two lists.
    const Token token = m_nextToken++;
    // The affecting key paths are asked for once, at registration; a later change in what
    // keyPathsForValuesAffectingKeyPath() returns does not reach this entry.
    m_observers.push_back({token, keyPath, keyPathsForValuesAffectingKeyPath(keyPath), std::move(observer)});
    return token;
}

void GraphicsBaseObject::removeObserver(Token token)
{
    std::erase_if(m_observers, [token](const ObserverEntry &entry) { return entry.token == token; });
}

QStringList GraphicsBaseObject::keyPathsForValuesAffectingKeyPath(const QString &keyPath) const
{
    // Someone watching the origin is also called when the rotation is written.
    if (keyPath == u"properties.origin"_s)
        return {u"properties.rotation"_s};
    return {};
}

void GraphicsBaseObject::notifyObservers(const QString &keyPath)
{
    if (m_observers.empty())
        return;
    // Observers may add or remove observers while they run: each is called only while it is
    // still registered. An observer of a key path that the written one affects hears of it too,
    // under its own key path.
    std::vector<Token> due;
    // Only tokens are collected, as pointers or iterators into the list would break when an
    // observer changes it. Observers added during the run are not called until the next write.
    for (const ObserverEntry &entry : m_observers) {
        if (entry.keyPath == keyPath || entry.affectedBy.contains(keyPath))
            due.push_back(entry.token);
    }
    for (const Token token : due) {
        const auto found = std::find_if(m_observers.begin(), m_observers.end(),
                                        [token](const ObserverEntry &entry) { return entry.token == token; });
        if (found == m_observers.end())
            continue;
        // Copied out of the entry, because the callback may remove itself or make the list grow,
        // which would destroy the function while it runs.
        const Observer observer = found->observer;
        const QString observed = found->keyPath;
        observer(*this, observed);
    }
}

GraphicsBaseObject::Token
GraphicsBaseObject::addWillBeDeletedObserver(std::function<void(GraphicsBaseObject &object)> observer)
{
    const Token token = m_nextToken++;
    m_deletionObservers.push_back({token, std::move(observer)});
    return token;
}

void GraphicsBaseObject::removeWillBeDeletedObserver(Token token)
{
    std::erase_if(m_deletionObservers, [token](const DeletionEntry &entry) { return entry.token == token; });
}

// Works like notifyObservers(): tokens first, then each callback copied and called if it is still
// registered.
void GraphicsBaseObject::objectWillBeDeleted()
{
    std::vector<Token> due;
    for (const DeletionEntry &entry : m_deletionObservers)
        due.push_back(entry.token);
    for (const Token token : due) {
        const auto found = std::find_if(m_deletionObservers.begin(), m_deletionObservers.end(),
                                        [token](const DeletionEntry &entry) { return entry.token == token; });
        if (found == m_deletionObservers.end())
            continue;
        const auto observer = found->observer;
        observer(*this);
    }
}

bool GraphicsBaseObject::isSelectedInView(const DrawplaneView *view) const
{
    return view && view->isObjectSelected(this);
}

// Returns the index of the first handle under the point, or -1. The offset leads from the point to
// the handle's centre, measured in the object's unrotated coordinates, and is left untouched when
// nothing is hit.
int GraphicsBaseObject::handleAt(const QList<QPointF> &handles, const QPointF &point, QPointF *offset,
                                 const DrawplaneView *view) const
{
    const qreal zoom = view ? view->scalingFactor() : 100;
    // Layer units per screen pixel, which keeps handles the same size at each zoom: at 200 percent
    // f is 0.5 and the 16 pixel square covers 8 units. A zoom of zero or less counts as 100
    // percent, which avoids a division by zero.
    const qreal f = zoom > 0 ? 100 / zoom : 1;
    // Turning the point back by the rotation lets it be tested against upright squares instead of
    // rotated ones.
    const QPointF unrotated = GraphicsUtilities::rotatePoint(point, centerPoint(), -m_rotation);
    for (int i = 0; i < handles.size(); ++i) {
        const QRectF square(m_origin.x() + handles[i].x() - 8 * f, m_origin.y() + handles[i].y() - 8 * f,
                            handleSize * f, handleSize * f);
        if (square.contains(unrotated)) {
            if (offset)
                *offset = square.center() - unrotated;
            return i;
        }
    }
    return -1;
}

int GraphicsBaseObject::checkPointInHandle(const QPointF &point, QPointF *offset,
                                           const DrawplaneView *view) const
{
    return handleAt(resizeHandlePositions(), point, offset, view);
}

int GraphicsBaseObject::checkPointInRotateHandle(const QPointF &point, QPointF *offset,
                                                 const DrawplaneView *view) const
{
    return handleAt(rotateHandlePositions(), point, offset, view);
}

// Sets the painter up so that innerDraw() works with (0, 0) at the object's origin and the
// rotation already applied, then puts the painter's state back.
void GraphicsBaseObject::drawWithClipRect(QPainter &painter, const QRectF & /*clipRect*/, DrawplaneView *view)
{
    const bool toScreen = BezierPathAdditions::isDrawingToScreen(painter);
    m_currentViewForDrawing = view;
    // Off screen, as without a view, the factor is 1, so the zoom does not affect the output.
    m_currentViewScalingFactor = (view && toScreen) ? view->scalingFactor() / 100 : 1.0;
    painter.save();
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    // The centre relative to the origin. With origin (100, 50) and centre (150, 70) it is (50,
    // 20). Unrotated, local (0, 0) lands on (100, 50); at 90 degrees it lands on (170, 20), while
    // the centre stays in place.
    const QPointF pivot = centerPoint() - m_origin;
    painter.translate(m_origin + pivot);
    painter.rotate(m_rotation);
    painter.translate(-pivot);
    const bool selected = isSelectedInView(view);
    if (!m_hidden)
        innerDraw(painter, selected);
    // Independent of the hidden state: a selected object that is hidden still gets to this call.
    if (selected && toScreen)
        innerDrawSelectionHandlesInView(painter, view);
    painter.restore();
    // The view is known only during the drawing; the pointer must not outlive it, as the object
    // does not own the view.
    m_currentViewForDrawing = nullptr;
}

void GraphicsBaseObject::innerDraw(QPainter & /*painter*/, bool /*selected*/) {}

// Expects the painter as drawWithClipRect() set it up, so positions are used without adding the
// origin, unlike in handleAt(). Sizes follow the same zoom rule as there, which keeps the visible
// handle and its hit square the same.
void GraphicsBaseObject::innerDrawSelectionHandlesInView(QPainter &painter, const DrawplaneView *view)
{
    const qreal zoom = view ? view->scalingFactor() : 100;
    const qreal f = zoom > 0 ? 100 / zoom : 1;
    const qreal side = handleSize * f;
    // Composited source-atop: a handle shows only over what is drawn beneath it.
    painter.save();
    painter.setCompositionMode(QPainter::CompositionMode_SourceAtop);
    const QImage &handle = Drawplane::handleImage();
    for (const QPointF &p : resizeHandlePositions())
        painter.drawImage(QRectF(p.x() - 8 * f, p.y() - 8 * f, side, side), handle);
    const QImage &rotateHandle = Drawplane::rotateHandleImage();
    const QList<QPointF> rotateHandles = rotateHandlePositions();
    for (int i = 0; i < rotateHandles.size(); ++i) {
        const QPointF p = rotateHandles[i];
        const QPointF pivot = centerPointForRotateHandle(i);
        // Converts radians to degrees (180 / pi) and adds a quarter turn, so that the picture
        // follows the ray from the pivot to the handle. A ray angle of 0 turns the picture by 90
        // degrees.
        const qreal degrees = GraphicsUtilities::angleOfRay(p - pivot) * 57.29577951308232 + 90;
        painter.save();
        painter.translate(p);
        painter.rotate(degrees);
        painter.drawImage(QRectF(-side / 2, -side / 2, side, side), rotateHandle);
        painter.restore();
    }
    painter.restore();
}

// Runs the begin and end actions that inspector entries refer to by name. An unknown name does
// nothing and returns false.
bool GraphicsBaseObject::performSelector(const QString &selector)
{
    if (selector == u"beginRotateObject"_s)
        beginRotateObject();
    else if (selector == u"endRotateObject"_s)
        endRotateObject();
    else if (selector == u"beginResizeObject"_s)
        beginResizeObject();
    else if (selector == u"endResizeObject"_s)
        endResizeObject();
    else
        return false;
    return true;
}

void GraphicsBaseObject::moveObjectTo(const QPointF &point)
{
    setPropertyValue(u"origin"_s, point);
}

// Sets the rotation to the given degrees and does not add to the old one: 30 after 45 leaves 30.
void GraphicsBaseObject::rotateObjectBy(double degrees)
{
    setPropertyValue(u"rotation"_s, degrees);
}

void GraphicsBaseObject::beginMoveHandleAtIndex(int, const QPointF &) {}

// Moves nothing and only logs, so a class that returns resize handles needs its own version.
void GraphicsBaseObject::moveHandleAtIndex(int, const QPointF &)
{
    qCWarning(drawplaneLog, "moveHandleAtIndex must be implemented in superclass");
}

void GraphicsBaseObject::endMoveHandleAtIndex(int) {}

QList<QPointF> GraphicsBaseObject::resizeHandlePositions() const
{
    return {};
}

QList<QPointF> GraphicsBaseObject::rotateHandlePositions() const
{
    return {};
}

double GraphicsBaseObject::rotateHandleAtIndex(int, double)
{
    return 0;
}

// Relative to the origin, like the handle positions, because the drawing code subtracts one from
// the other.
QPointF GraphicsBaseObject::centerPointForRotateHandle(int) const
{
    return centerPoint() - m_origin;
}

QSizeF GraphicsBaseObject::minimumFrameSize() const
{
    return {10, 10};
}

QSizeF GraphicsBaseObject::maximumFrameSize() const
{
    return {10000, 10000};
}

QRectF GraphicsBaseObject::bounds() const
{
    return {0, 0, 0, 0};
}

QRectF GraphicsBaseObject::boundsForViewFrameCheck() const
{
    // Safe to call from within the cache refresh, which has already computed the bounds by then.
    return cachedBounds();
}

QRectF GraphicsBaseObject::drawingExtent() const
{
    return cachedBounds();
}

QPointF GraphicsBaseObject::connectionPointFromPoint(const QPointF &) const
{
    return m_origin;
}

QPointF GraphicsBaseObject::centerPoint() const
{
    return m_origin;
}

bool GraphicsBaseObject::wholeObjectMovable() const
{
    return true;
}

bool GraphicsBaseObject::isBackgroundObject() const
{
    return false;
}

bool GraphicsBaseObject::checkPointInObject(const QPointF &) const
{
    return false;
}

// Compares edges inclusively, since QRectF::intersects() is false for a rectangle without width or
// height. A flat line with bounds (0, 0, 100, 0) is found by the rectangle (10, -5, 20, 10). The
// rectangle is normalised first, as one dragged up or left has a negative size.
bool GraphicsBaseObject::checkObjectInRect(const QRectF &rect) const
{
    const QRectF b = cachedBounds();
    const QRectF r = rect.normalized();
    return r.left() <= b.right() && b.left() <= r.right() && r.top() <= b.bottom() && b.top() <= r.bottom();
}

bool GraphicsBaseObject::objectHasBeenClickedAtPoint(const QPointF &)
{
    return false;
}

bool GraphicsBaseObject::objectHasBeenDoubleClickedAtPoint(const QPointF &)
{
    return false;
}

// Refreshes the three cached rectangles together when something has invalidated them. A class
// whose geometry depends on more than its properties has to call geometryDidChange(), or old
// rectangles are returned.
QRectF GraphicsBaseObject::cachedBounds() const
{
    if (!m_cacheValid) {
        // Set before the calls below: boundsForViewFrameCheck() and drawingExtent() ask for
        // cachedBounds() by default and would otherwise recurse without end. For the same reason
        // bounds() has to come first and must not use cachedBounds() itself, which would return
        // the old rectangle.
        m_cacheValid = true;
        m_bounds = bounds();
        m_frameBounds = boundsForViewFrameCheck();
        m_drawingExtent = drawingExtent();
        // The extent is made to cover the bounds at least, so a repaint of it includes them even
        // if a class returns something smaller.
        if (!m_drawingExtent.contains(m_bounds))
            m_drawingExtent = m_drawingExtent.united(m_bounds);
    }
    return m_bounds;
}

QRectF GraphicsBaseObject::cachedFrameCheckBounds() const
{
    cachedBounds();
    return m_frameBounds;
}

QRectF GraphicsBaseObject::cachedDrawingExtent() const
{
    // Called for its refresh; the returned bounds are not needed.
    cachedBounds();
    return m_drawingExtent;
}

QStringList GraphicsBaseObject::archiveClasses() const
{
    return {u"GraphicsBaseObject"_s, u"NSObject"_s};
}

Result<QByteArray> GraphicsBaseObject::encodedProperties() const
{
    // Defaults the object no longer has are written as null: read back, they stay removed
    // instead of returning with their default values.
    const PropertyDictionary all = properties();
    PropertyDictionary stored = all;
    for (auto it = m_standardProperties.cbegin(); it != m_standardProperties.cend(); ++it) {
        if (!stored.contains(it.key()))
            stored.insert(it.key(), QVariant());
    }
    // Read through a const view: a write to the shared copy would copy the whole dictionary.
    for (auto it = all.cbegin(); it != all.cend(); ++it) {
        if (AttributedString::holds(it.value()))
            stored.insert(it.key(), AttributedString::archivedForm(it.value()));
    }
    return KeyedArchiver::archive(QVariant(stored));
}

void GraphicsBaseObject::prepareArchivedProperties() const
{
    if (!m_archivedProperties.isEmpty())
        return;
    // An error is dropped here. Nothing is cached then, so encodeWithCoder() encodes again and
    // reports the failure to its coder.
    if (Result<QByteArray> data = encodedProperties())
        m_archivedProperties = std::move(data).value();
}

void GraphicsBaseObject::encodeWithCoder(KeyedArchiver &coder) const
{
    // Reuses the bytes left by an earlier encoding, by prepareArchivedProperties() or by reading;
    // each property write clears them.
    if (m_archivedProperties.isEmpty()) {
        Result<QByteArray> data = encodedProperties();
        if (!data) {
            coder.fail(data.error());
            return;
        }
        m_archivedProperties = std::move(data).value();
    }
    coder.encodeBytes(u"propertiesData"_s, m_archivedProperties);
}

// Merges stored values into the given properties, which come in holding the defaults. Returns
// whether the stored values were taken over unaltered. After an error the dictionary may be half
// merged and has to be thrown away.
Result<bool> GraphicsBaseObject::mergeStoredProperties(const PropertyDictionary &stored,
                                                       PropertyDictionary &properties) const
{
    // Only keys without a default need the other known ones, built per class on demand.
    std::optional<PropertyDictionary> known;
    bool asStored = true;
    for (auto it = stored.cbegin(); it != stored.cend(); ++it) {
        const auto standard = properties.constFind(it.key());
        if (standard == properties.cend() && !known)
            known = knownPropertiesWithoutDefault();
        // The value a stored one is checked against: the default, else the class's other known
        // key, else an invalid value for a key the class does not know.
        const QVariant expected = standard != properties.cend() ? *standard : known->value(it.key());
        Result<QVariant> value = PropertyChecks::checkedValue(it.key(), it.value(), expected);
        if (!value)
            return Error{value.error()};
        if (value->isValid()) {
            const QVariant clamped = clampedPropertyValue(it.key(), *value);
            // Compared in archived form, because that is how rich text stands in the archive. One
            // altered value is enough to make the result false.
            asStored = asStored && AttributedString::archivedForm(clamped) == it.value();
            properties.insert(it.key(), clamped);
        } else {
            // A stored null is a removed default, as encodedProperties() writes it.
            properties.remove(it.key());
        }
    }
    return asStored;
}

Result<void> GraphicsBaseObject::initWithCoder(KeyedUnarchiver &coder)
{
    if (!coder.containsValue(u"propertiesData"_s)) {
        // The object keeps its defaults, but the typed members skipped by readWithCoder() still
        // have to be filled.
        if (m_typedCopiesPending) {
            m_typedCopiesPending = false;
            propertyDidChange(QString());
        }
        return success();
    }
    const Result<QByteArray> data = coder.decodeBytes(u"propertiesData"_s);
    if (!data)
        return Error{data.error()};
    bool asStored = true;
    // What a chart reader prepared holds for an object with its class's defaults only.
    const Result<PreparedProperties::Merged> *prepared =
        hasStateFreeStandardProperties() && m_properties.isSharedWith(m_standardProperties) &&
                m_ownValues.empty()
            ? PreparedProperties::find(coder, *this)
            : nullptr;
    if (prepared) {
        // Null means nothing was prepared; a result that is present may still carry the error of
        // its merge.
        if (!*prepared)
            return Error{prepared->error()};
        adoptProperties((*prepared)->properties);
        asStored = (*prepared)->asStored;
    } else {
        const Result<PropertyDictionary> stored = PropertyChecks::decodeProperties(*data);
        if (!stored)
            return Error{stored.error()};
        // Merging happens in a copy, so a failure leaves the object's properties as they were.
        // Keys the archive lacks keep their current values.
        PropertyDictionary read = properties();
        const Result<bool> merged = mergeStoredProperties(*stored, read);
        if (!merged)
            return Error{merged.error()};
        adoptProperties(std::move(read));
        asStored = *merged;
    }
    // Saved again unchanged, the object writes the archive it was read from.
    m_archivedProperties = asStored ? *data : QByteArray();
    m_cacheValid = false;
    m_typedCopiesPending = false;
    // Refreshes the typed members only, after the new values are in place. Observers and the layer
    // hear nothing of a read.
    propertyDidChange(QString());
    return success();
}

// Applied to values read from an archive; setValueForKeyPath() stores what it is given without it.
QVariant GraphicsBaseObject::clampedPropertyValue(const QString &key, const QVariant &value) const
{
    return PropertyChecks::clampedValue(key, value);
}
