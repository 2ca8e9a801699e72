#pragma once
// The questions through which the shared sub views (notes, sources, media, change date, label,
// coordinates, quick navigation, history) find the object of the editor they sit in. An editor
// answers the ones it offers; a sub view asks its pane with dynamic_cast and shows nothing when the
// pane does not answer or answers nullptr.

#include <QDateTime>

class ManagedObject;
class Person;

class NoteObjectProtocol {
public:
    virtual ~NoteObjectProtocol() = default;
    virtual ManagedObject *objectForNote() const = 0;
};

class SourceObjectProtocol {
public:
    virtual ~SourceObjectProtocol() = default;
    virtual ManagedObject *objectForSource() const = 0;
};

class MediaObjectProtocol {
public:
    virtual ~MediaObjectProtocol() = default;
    virtual ManagedObject *objectForMedia() const = 0;
};

class ChangeDateObjectProtocol {
public:
    virtual ~ChangeDateObjectProtocol() = default;
    virtual ManagedObject *objectForChangeDate() const = 0;
};

class LabelObjectProtocol {
public:
    virtual ~LabelObjectProtocol() = default;
    virtual ManagedObject *objectForLabel() const = 0;
};

class CoordinatesObjectProtocol {
public:
    virtual ~CoordinatesObjectProtocol() = default;
    virtual ManagedObject *objectForCoordinates() const = 0;
};

class QuickNavigationObjectProtocol {
public:
    virtual ~QuickNavigationObjectProtocol() = default;
    virtual Person *personForQuickNavigation() const = 0;
};

class HistoryObjectProtocol {
public:
    virtual ~HistoryObjectProtocol() = default;
    virtual ManagedObject *objectForHistory() const = 0;
    // Invalid dates when there is none.
    virtual QDateTime referenceStartDateForHistoryAgeCalculation() const = 0;
    virtual QDateTime referenceEndDateForHistoryAgeCalculation() const = 0;
    virtual bool showAgeColumnForHistory() const = 0;
};

class MediaRelationsObjectProtocol {
public:
    virtual ~MediaRelationsObjectProtocol() = default;
    virtual ManagedObject *objectForMediaRelations() const = 0;
    // Whether the relations may carry a region of the picture.
    virtual bool canUseMediaRelationAssignments() const = 0;
};
