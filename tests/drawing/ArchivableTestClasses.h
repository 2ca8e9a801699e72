#pragma once
// What a chart keeps in its archive besides drawables: a drawable class of its own that refers to
// a plain archivable object (a picture with its caption), registered as the charts register
// theirs. Used by the chart archive's tests and its fuzz target.

#include "drawing/objects/DrawableRegistry.h"
#include "drawing/objects/GraphicsFramedBox.h"
#include "platform/foundation/KeyedArchiveRegistry.h"
#include "platform/foundation/KeyedArchiver.h"
#include "platform/foundation/KeyedUnarchiver.h"

#include <memory>

namespace ArchivableTestClasses {

using namespace Qt::StringLiterals;

// Not a drawable: archived by identity, read back by its registered decoder.
class PictureRecord final : public KeyedArchivable {
public:
    QString caption;
    QByteArray png;

    QStringList archiveClasses() const override { return {u"TestPictureRecord"_s, u"NSObject"_s}; }
    void encodeWithCoder(KeyedArchiver &coder) const override
    {
        coder.encodeString(u"caption"_s, caption);
        coder.encodeBytes(u"png"_s, png);
    }
};

// A framed box that refers to a record, which other boxes may share.
class RecordBox final : public GraphicsFramedBox {
public:
    std::shared_ptr<PictureRecord> record;

    QStringList archiveClasses() const override
    {
        return QStringList{u"TestRecordBox"_s} + GraphicsFramedBox::archiveClasses();
    }
    void encodeWithCoder(KeyedArchiver &coder) const override
    {
        GraphicsFramedBox::encodeWithCoder(coder);
        if (record)
            coder.encodeObject(u"record"_s, KeyedArchivablePtr(record));
    }
    Result<void> initWithCoder(KeyedUnarchiver &coder) override
    {
        if (const Result<void> base = GraphicsFramedBox::initWithCoder(coder); !base)
            return base;
        if (!coder.containsValue(u"record"_s))
            return success();
        const Result<KeyedArchivablePtr> decoded = coder.decodeArchivable(u"record"_s);
        if (!decoded)
            return Error{decoded.error()};
        record = std::dynamic_pointer_cast<PictureRecord>(*decoded);
        if (*decoded && !record)
            return Error{u"the record of a box is not a picture record"_s};
        return success();
    }
};

inline void registerClasses()
{
    static const bool registered = [] {
        ArchivedClass record;
        record.className = u"TestPictureRecord"_s;
        record.decode = [](KeyedUnarchiver &coder) -> Result<QVariant> {
            const Result<QString> caption = coder.decodeString(u"caption"_s);
            if (!caption)
                return Error{caption.error()};
            const Result<QByteArray> png = coder.decodeBytes(u"png"_s);
            if (!png)
                return Error{png.error()};
            auto object = std::make_shared<PictureRecord>();
            object->caption = *caption;
            object->png = *png;
            return QVariant::fromValue(KeyedArchivablePtr(object));
        };
        KeyedArchiveRegistry::shared().registerClass(std::move(record));
        DrawableRegistry::registerArchivableClass(u"TestPictureRecord"_s);
        DrawableRegistry::registerClass<RecordBox>(u"TestRecordBox"_s);
        GraphicsBaseObject::declareStateFreeStandardProperties<RecordBox>();
        return true;
    }();
    (void)registered;
}

} // namespace ArchivableTestClasses
