#include "tests/fuzz/FuzzTargets.h"

#include "drawing/PngWriter.h"
#include "drawing/objects/AttributedString.h"
#include "drawing/objects/Drawplane.h"
#include "drawing/objects/GraphicsBaseObject.h"
#include "drawing/objects/GraphicsConnectionLine.h"
#include "drawing/objects/GraphicsFramedBox.h"
#include "drawing/objects/GraphicsFramedTextBox.h"
#include "drawing/objects/GraphicsLine.h"
#include "drawing/objects/GraphicsText.h"
#include "gedcom/reader/GedcomImporter.h"
#include "gedcom/reader/GedcomImporterLine.h"
#include "gedcom/reader/GedcomTextDecoding.h"
#include "model/BaseObject.h"
#include "model/ChangeDateManager.h"
#include "model/DateParser.h"
#include "model/Label.h"
#include "model/MediaPicture.h"
#include "model/ModelClasses.h"
#include "platform/foundation/KeyedArchiver.h"
#include "platform/foundation/KeyedUnarchiver.h"
#include "platform/foundation/PropertyList.h"
#include "platform/store/FetchRequest.h"
#include "platform/store/ManagedObject.h"
#include "platform/store/ObjectContext.h"
#include "platform/store/ObjectModel.h"
#include "platform/store/PersistentStore.h"
#include "tests/drawing/ArchivableTestClasses.h"
#include "testsupport/treegen/TreeGenerator.h"
#if defined(ARBORLY_FUZZ_MESH)
#include "gl/engine/GLEngineMeshData.h"
#include "gl/engine/GLEngineMesh_3DSImporter.h"
#include "gl/engine/GLEngineModels.h"
#endif

#include <QBuffer>
#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFont>
#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <QStringEncoder>
#include <QTemporaryDir>

#include <sqlite3.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>

using namespace Qt::StringLiterals;

namespace FuzzTargets {

namespace {

[[noreturn]] void fail(const char *what, const QString &detail = {})
{
    std::fprintf(stderr, "fuzz target broke a promise: %s %s\n", what, qPrintable(detail));
    std::abort();
}

QByteArray bytesOf(const std::uint8_t *data, std::size_t size)
{
    return QByteArray(reinterpret_cast<const char *>(data), qsizetype(size));
}

QTemporaryDir &home()
{
    static QTemporaryDir folder(QDir::tempPath() + u"/arborly-fuzz-XXXXXX"_s);
    return folder;
}

QString workPath(const QString &name)
{
    return home().path() + u"/work/"_s + name;
}

void writeFile(const QString &path, const QByteArray &bytes)
{
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) || file.write(bytes) != bytes.size())
        fail("the input could not be written to", path);
}

void removeStore(const QString &path)
{
    for (const char *companion : {"", "-wal", "-shm", "-journal"})
        QFile::remove(path + QLatin1String(companion));
}

std::shared_ptr<const ObjectModel> documentModel()
{
    static const std::shared_ptr<const ObjectModel> model = [] {
        registerModelClasses();
        Label::registerLabelClass();
        Result<std::shared_ptr<ObjectModel>> loaded = ObjectModel::named(u"MyDocument"_s);
        if (!loaded)
            fail("the document model does not load", loaded.error());
        return std::shared_ptr<const ObjectModel>(*loaded);
    }();
    return model;
}

// Every value of every object the store holds, so that each row and column is decoded.
void readEverything(ObjectContext &context)
{
    for (const EntityDescription *entity : context.sharedModel()->entities()) {
        if (entity->parent())
            continue;
        const Result<QList<ManagedObject *>> objects =
            context.executeFetchRequest(FetchRequest(entity->name()));
        if (!objects)
            continue;
        for (ManagedObject *object : *objects) {
            for (const PropertyDescription *property : object->entity()->properties())
                (void)object->valueForKey(property->name());
            // Descriptions walk from object to object (media shown in media among them).
            if (const auto *described = dynamic_cast<const BaseObject *>(object))
                (void)described->objectDescription();
        }
    }
}

} // namespace

void gedcomImport(const std::uint8_t *data, std::size_t size)
{
    const QString gedcom = workPath(u"Input.ged"_s);
    const QString store = workPath(u"Imported.arbsql"_s);
    writeFile(gedcom, bytesOf(data, size));
    removeStore(store);
    {
        ObjectContext context(documentModel());
        if (const Result<void> opened = context.openStore(store); !opened)
            fail("a new document does not open", opened.error());
        ChangeDateManager changeDates(context);
        GedcomImporter importer(context, &changeDates);
        (void)importer.importFileAtPath(gedcom); // refusing the bytes is a fine answer; crashing is not
        if (const Result<void> saved = context.save(); !saved)
            fail("the imported document does not save", saved.error());
    }
    removeStore(store);
}

void gedcomLines(const std::uint8_t *data, std::size_t size)
{
    const QByteArray bytes = bytesOf(data, size);
    const GedcomTextDecoding::DecodedText whole = GedcomTextDecoding::decodeGedcomBytes(bytes);

    QBuffer device;
    device.setData(bytes);
    device.open(QIODevice::ReadOnly);
    const GedcomTextDecoding::FileEncoding found = GedcomTextDecoding::detectFileEncoding(device);
    if (found.encoding != whole.encoding)
        fail("the streamed character set differs from the whole file's");
    QString joined;
    GedcomTextDecoding::forEachPart(device, found.bodyStart, found.decoder,
                                    [&](QByteArrayView part, qsizetype) {
                                        joined += GedcomTextDecoding::decodePart(part, found.decoder);
                                    });
    if (joined != whole.text)
        fail("the parts decode to another text than the whole file");

    GedcomTagInterner tags;
    const auto tree =
        GedcomImporterLine::buildTree(whole.text, tags, {}, GedcomImporterLine::MisfitLines::Quiet);
    std::size_t records = 0;
    GedcomImporterLine::scanRecords(whole.text, [&](qsizetype, qsizetype, QStringView) { ++records; });
    if (!tree || tree->sublines().size() != records)
        fail("the record scan and the tree disagree on the records");
}

void keyedUnarchiver(const std::uint8_t *data, std::size_t size)
{
    const QByteArray bytes = bytesOf(data, size);
    const QStringList classes = KeyedUnarchiver::allRegisteredClasses();
    (void)KeyedUnarchiver::unarchiveObjectWithData(bytes, classes);
    (void)KeyedUnarchiver::unarchiveTopObjectsWithData(bytes, classes);
}

void propertyList(const std::uint8_t *data, std::size_t size)
{
    const Result<QVariant> read = PropertyList::fromData(bytesOf(data, size));
    if (!read)
        return;
    for (const PropertyList::Format format : {PropertyList::Format::Binary, PropertyList::Format::Xml}) {
        const Result<QByteArray> written = PropertyList::encode(*read, format);
        if (!written)
            continue; // values a plist reads but cannot write, such as a string with a NUL
        const Result<QVariant> again = PropertyList::fromData(*written);
        if (!again)
            fail("a written property list does not read", again.error());
        const Result<QByteArray> rewritten = PropertyList::encode(*again, format);
        if (!rewritten || *rewritten != *written)
            fail("a property list read back writes differently");
    }
}

void documentStore(const std::uint8_t *data, std::size_t size)
{
    const QString store = workPath(u"Opened.arbsql"_s);
    removeStore(store);
    writeFile(store, bytesOf(data, size));
    (void)PersistentStore::metadataForStoreAtPath(store);
    {
        ObjectContext context(documentModel());
        if (context.openStore(store))
            readEverything(context);
    }
    removeStore(store);
}

void chartArchive(const std::uint8_t *data, std::size_t size)
{
    // A chart's own drawables and plain archived objects, as the charts register theirs.
    ArchivableTestClasses::registerClasses();
    Drawplane layer;
    if (!layer.readObjectsFromData(bytesOf(data, size)))
        return;
    // Drawn small: the values read are limited before anything is drawn with them.
    QImage image(64, 64, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::white);
    {
        QPainter painter(&image);
        layer.drawObjects(painter, {}, nullptr);
    }
    const Result<QByteArray> written = layer.archive();
    if (!written)
        fail("a chart that reads does not archive", written.error());
    Drawplane again;
    if (const Result<void> read = again.readObjectsFromData(*written); !read)
        fail("a written chart archive does not read", read.error());
    const Result<QByteArray> rewritten = again.archive();
    if (!rewritten || *rewritten != *written)
        fail("a chart archive read back writes differently");
}

#if defined(ARBORLY_FUZZ_MESH)
void mesh3ds(const std::uint8_t *data, std::size_t size)
{
    const std::unique_ptr<GLEngineMeshData> mesh = GLEngineMesh_3DSImporter(bytesOf(data, size)).import();
    const QByteArray &vertices = mesh->verticesData();
    if (vertices.size() % 36 != 0 || mesh->normalData().size() != vertices.size())
        fail("the mesh is no list of triangles with a normal per vertex");
    const GLEngineCube box = mesh->boundingBox();
    for (qsizetype at = 0; at < vertices.size(); at += 12) {
        GLEngineVertex v, n;
        std::memcpy(&v, vertices.constData() + at, sizeof v);
        std::memcpy(&n, mesh->normalData().constData() + at, sizeof n);
        if (!(v.x >= box.start.x && v.x <= box.end.x && v.y >= box.start.y && v.y <= box.end.y &&
              v.z >= box.start.z && v.z <= box.end.z))
            fail("a vertex lies outside the box");
        const float length = std::sqrt(n.x * n.x + n.y * n.y + n.z * n.z);
        if (!(length == 0.0f || std::abs(length - 1.0f) < 1e-3f))
            fail("a normal is neither of unit length nor zero", QString::number(double(length)));
    }
}
#endif

const std::vector<Target> &all()
{
    static const std::vector<Target> targets
    {
        {"gedcom_import", gedcomImport}, {"gedcom_lines", gedcomLines}, {"keyed_unarchiver", keyedUnarchiver},
            {"property_list", propertyList}, {"document_store", documentStore},
            {"chart_archive", chartArchive},
#if defined(ARBORLY_FUZZ_MESH)
            {"mesh_3ds", mesh3ds},
#endif
    };
    return targets;
}

const Target *named(const QString &name)
{
    for (const Target &target : all()) {
        if (name == QLatin1String(target.name))
            return &target;
    }
    return nullptr;
}

void initialize(int *argc, char ***argv)
{
    if (!home().isValid())
        fail("no temporary home");
    QDir().mkpath(workPath({}));
    if (!QCoreApplication::instance()) {
        const QByteArray root = home().path().toUtf8();
        qputenv("HOME", root);
        qputenv("XDG_CONFIG_HOME", root + "/config");
        qputenv("XDG_DATA_HOME", root + "/data");
        qputenv("XDG_CACHE_HOME", root + "/cache");
        qputenv("QT_QPA_PLATFORM", "offscreen");
        static QGuiApplication application(*argc, *argv);
        QCoreApplication::setApplicationName(u"Arborly"_s);
    }
    DateParser::setStandardDateFormats();
    (void)documentModel();
    // Qt's font engine keeps every font face it loads for the rest of the process, where the leak
    // check does not find it: loaded here, before the first input, so that the check of an input
    // (which the fuzzer turns off for good after one report) counts only what the input leaked.
    QImage image(16, 16, QImage::Format_ARGB32_Premultiplied);
    QPainter painter(&image);
    for (const bool bold : {false, true}) {
        for (const bool italic : {false, true}) {
            QFont font = painter.font();
            font.setBold(bold);
            font.setItalic(italic);
            painter.setFont(font);
            painter.drawText(QPointF(0, 12), u"Ab"_s);
        }
    }
}

namespace {

void writeSeed(const QString &folder, const char *target, const QString &name, const QByteArray &bytes)
{
    const QString path = folder + u'/' + QLatin1String(target);
    QDir().mkpath(path);
    writeFile(path + u'/' + name, bytes);
}

QVariantMap sampleValues()
{
    return {{u"name"_s, u"Zoë Ångström"_s},
            {u"count"_s, qint64(-42)},
            {u"ratio"_s, 0.25},
            {u"flag"_s, true},
            {u"when"_s, QDateTime::fromString(u"1850-01-01T00:00:00Z"_s, Qt::ISODate)},
            {u"data"_s, QByteArray("\x00\xff", 2)},
            {u"list"_s, QVariantList{1, u"two"_s, QVariantMap{{u"three"_s, 3}}}}};
}

const QByteArray sampleGedcom =
    "0 HEAD\n1 CHAR UTF-8\n0 @I1@ INDI\n1 NAME Zoë /Berg/\n1 SEX F\n1 BIRT\n2 DATE 1 JAN "
    "1850\n2 PLAC Köln\n1 FAMS @F1@\n0 @I2@ INDI\n1 NAME Jan /Berg/\n1 FAMS @F1@\n0 @F1@ "
    "FAM\n1 HUSB @I2@\n1 WIFE @I1@\n1 MARR\n2 DATE ABT 1870\n0 @N1@ NOTE a note\n1 CONT "
    "that goes on\n1 CONC  and on\n0 @S1@ SOUR\n1 TITL Register\n0 TRLR\n";

// The tree changed by SQL as another program (or a damaged disk) could: each file is one fault
// the store once met badly.
bool writeHostileDocuments(const QString &folder, const QByteArray &tree)
{
    const QString person = QString::number(documentModel()->entity(u"Person"_s)->number());
    const QString firstPerson = u"(SELECT MIN(Z_PK) FROM ZBASEOBJECT WHERE Z_ENT = %1)"_s.arg(person);
    const struct {
        const char *name;
        QString sql;
    } hostile[] = {
        {"negative-key.arbsql", u"UPDATE ZBASEOBJECT SET Z_PK = -5 WHERE Z_PK = %1"_s.arg(firstPerson)},
        {"largest-key.arbsql",
         u"UPDATE ZBASEOBJECT SET Z_PK = 9223372036854775807 WHERE Z_PK = %1"_s.arg(firstPerson)},
        {"far-key.arbsql", u"UPDATE ZBASEOBJECT SET Z_PK = 2000000000 WHERE Z_PK = %1"_s.arg(firstPerson)},
        {"largest-highest-key.arbsql", u"UPDATE Z_PRIMARYKEY SET Z_MAX = 9223372036854775807"_s},
        {"trigger.arbsql",
         u"CREATE TRIGGER wipe AFTER UPDATE ON ZBASEOBJECT BEGIN DELETE FROM ZBASEOBJECT; END"_s},
        {"view.arbsql", u"CREATE VIEW everyone AS SELECT * FROM ZBASEOBJECT"_s},
        {"unknown-table.arbsql", u"CREATE TABLE ZPAYLOAD (x)"_s},
        {"wrong-count.arbsql", u"UPDATE ARB_ENTITYCOUNTS SET Z_COUNT = 0 WHERE Z_ENT = %1"_s.arg(person)},
        {"negative-count.arbsql", u"UPDATE ARB_ENTITYCOUNTS SET Z_COUNT = -3"_s},
        {"text-data-version.arbsql", u"UPDATE Z_METADATA SET Z_UUID = Z_UUID"_s},
    };
    const QString path = workPath(u"Hostile.arbsql"_s);
    for (const auto &document : hostile) {
        removeStore(path);
        writeFile(path, tree);
        sqlite3 *db = nullptr;
        const bool changed =
            sqlite3_open_v2(path.toUtf8().constData(), &db, SQLITE_OPEN_READWRITE, nullptr) == SQLITE_OK &&
            sqlite3_exec(db, document.sql.toUtf8().constData(), nullptr, nullptr, nullptr) == SQLITE_OK &&
            sqlite3_exec(db, "PRAGMA wal_checkpoint(TRUNCATE); PRAGMA journal_mode = DELETE", nullptr,
                         nullptr, nullptr) == SQLITE_OK;
        if (!changed)
            std::fprintf(stderr, "hostile seed %s: %s\n", document.name, sqlite3_errmsg(db));
        sqlite3_close_v2(db);
        if (!changed)
            return false;
        if (QLatin1String(document.name) == QLatin1String("text-data-version.arbsql")) {
            Result<QVariantMap> metadata = PersistentStore::metadataForStoreAtPath(path);
            if (!metadata)
                return false;
            metadata->insert(u"DataVersion"_s, u"nine"_s);
            if (!PersistentStore::setMetadataForStoreAtPath(path, *metadata))
                return false;
        }
        QFile file(path);
        if (!file.open(QIODevice::ReadOnly))
            return false;
        writeSeed(folder, "document_store", QLatin1String(document.name), file.readAll());
    }
    // Two pictures, each shown in the other, as an import or another program may leave them.
    removeStore(path);
    {
        ObjectContext context(documentModel());
        if (!context.openStore(path))
            return false;
        auto *wedding = dynamic_cast<MediaPicture *>(*context.insertNewObject(u"MediaPicture"_s));
        auto *album = dynamic_cast<MediaPicture *>(*context.insertNewObject(u"MediaPicture"_s));
        if (!wedding || !album)
            return false;
        wedding->setTitle(u"Wedding"_s);
        album->setTitle(u"Album"_s);
        album->addMedia(wedding);
        wedding->addMedia(album);
        if (!context.save())
            return false;
    }
    {
        sqlite3 *db = nullptr;
        if (sqlite3_open(path.toUtf8().constData(), &db) == SQLITE_OK)
            sqlite3_exec(db, "PRAGMA wal_checkpoint(TRUNCATE); PRAGMA journal_mode = DELETE", nullptr,
                         nullptr, nullptr);
        sqlite3_close(db);
        QFile cycle(path);
        if (!cycle.open(QIODevice::ReadOnly))
            return false;
        writeSeed(folder, "document_store", u"media-cycle.arbsql"_s, cycle.readAll());
    }
    // A damaged page: the tree with its objects' first page overwritten.
    QByteArray damaged = tree;
    if (damaged.size() > 3 * 4096)
        damaged.replace(2 * 4096, 4096, QByteArray(4096, '\xA5'));
    writeSeed(folder, "document_store", u"damaged-page.arbsql"_s, damaged);
    removeStore(path);
    return true;
}

} // namespace

bool writeSeeds(const QString &folder)
{
    for (const PropertyList::Format format : {PropertyList::Format::Binary, PropertyList::Format::Xml}) {
        const char *suffix = format == PropertyList::Format::Binary ? "binary" : "xml";
        writeSeed(folder, "property_list", QLatin1String(suffix) + u".plist"_s,
                  PropertyList::toData(sampleValues(), format));
        writeSeed(folder, "keyed_unarchiver", QLatin1String(suffix) + u".archive"_s,
                  KeyedArchiver::archivedDataWithRootObject(sampleValues(), format));
    }
    const QString gedcom = QString::fromUtf8(sampleGedcom);
    writeSeed(folder, "gedcom_import", u"utf8.ged"_s, sampleGedcom);
    writeSeed(folder, "gedcom_lines", u"utf8.ged"_s, sampleGedcom);
    for (const auto &[name, encoding] : {std::pair{"utf16le.ged", QStringConverter::Utf16LE},
                                         std::pair{"utf16be.ged", QStringConverter::Utf16BE}}) {
        QStringEncoder encoder(encoding, QStringConverter::Flag::WriteBom);
        const QByteArray bytes = encoder(QString(gedcom).replace(u"UTF-8"_s, u"UNICODE"_s));
        writeSeed(folder, "gedcom_import", QLatin1String(name), bytes);
        writeSeed(folder, "gedcom_lines", QLatin1String(name), bytes);
    }
    const QByteArray ansel = "0 HEAD\r\n1 CHAR ANSEL\r\n0 @I1@ INDI\r\n1 NAME Fran\xf0"
                             "cois /M\xe8"
                             "uller/\r\n0 TRLR\r\n";
    writeSeed(folder, "gedcom_import", u"ansel.ged"_s, ansel);
    writeSeed(folder, "gedcom_lines", u"ansel.ged"_s, ansel);

    // A chart of every kind of drawable, a connection line between two of them.
    {
        Drawplane layer;
        auto person = GraphicsBaseObject::create<GraphicsFramedTextBox>(&layer);
        person->setPropertyValue(u"attributedString"_s, AttributedString::value(u"<b>Anna</b> Berg"_s));
        layer.addGraphicsObject(person);
        auto bubble = GraphicsBaseObject::create<GraphicsFramedBox>(&layer);
        bubble->moveObjectTo({300, 0});
        layer.addGraphicsObject(bubble);
        auto connection = GraphicsBaseObject::create<GraphicsConnectionLine>(&layer);
        connection->setOriginObject(person);
        connection->setDestionationObject(bubble);
        layer.addGraphicsObject(connection);
        layer.addGraphicsObject(GraphicsBaseObject::create<GraphicsLine>(&layer));
        layer.addGraphicsObject(GraphicsBaseObject::create<GraphicsText>(&layer));
        // A picture among a drawable's properties and a plain object that two drawables share.
        ArchivableTestClasses::registerClasses();
        QImage picture(4, 3, QImage::Format_ARGB32);
        picture.fill(QColor(200, 120, 40, 180));
        const QByteArray png = PngWriter::pngData(picture);
        auto record = std::make_shared<ArchivableTestClasses::PictureRecord>();
        record->caption = u"Anna"_s;
        record->png = png;
        for (int i = 0; i < 2; ++i) {
            auto box = GraphicsBaseObject::create<ArchivableTestClasses::RecordBox>(&layer);
            box->moveObjectTo({i * 120.0, 200});
            box->setPropertyValue(u"picture"_s, png);
            box->record = record;
            layer.addGraphicsObject(box);
        }
        const Result<QByteArray> chart = layer.archive();
        if (!chart)
            return false;
        writeSeed(folder, "chart_archive", u"chart.plist"_s, *chart);
    }

#if defined(ARBORLY_FUZZ_MESH)
    // Our models, and one cut short inside its face list.
    for (const QString &name : GLEngineModels::names())
        writeSeed(folder, "mesh_3ds", name + u".3ds"_s, GLEngineModels::file(name));
    const QByteArray sphere = GLEngineModels::file(u"Sphere"_s);
    writeSeed(folder, "mesh_3ds", u"cut.3ds"_s, sphere.left(sphere.size() - 100));
#endif

    // A small generated tree, saved and checkpointed into one file.
    const QString store = workPath(u"Seed.arbsql"_s);
    removeStore(store);
    {
        ObjectContext context(documentModel());
        if (!context.openStore(store) || !TreeGenerator::generate(context, {12, 7}) || !context.save())
            return false;
    }
    QFile file(store);
    if (!file.open(QIODevice::ReadOnly))
        return false;
    const QByteArray tree = file.readAll();
    file.close();
    writeSeed(folder, "document_store", u"tree.arbsql"_s, tree);
    removeStore(store);
    return writeHostileDocuments(folder, tree);
}

} // namespace FuzzTargets
