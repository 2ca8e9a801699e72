#include "app/shell/QuickAccessController.h"

#include "app/panes/PathPaneContainerController.h"
#include "app/panes/PathPaneContainerWindow.h"
#include "app/shell/MainWindow.h"
#include "app/shell/MyDocument.h"
#include "app/shell/QuickAccessControllerEditBookmarksDialog.h"
#include "model/BaseMedia.h"
#include "model/BookmarkBadge.h"
#include "model/Family.h"
#include "model/FunctionPaneDescription.h"
#include "model/Person.h"
#include "platform/foundation/LocalizedString.h"
#include "platform/images/Images.h"
#include "platform/store/FetchRequest.h"
#include "platform/store/KeyValueCoding.h"
#include "platform/store/ObjectContext.h"
#include "platform/store/Predicate.h"
#include "platform/store/SortDescriptor.h"

#include <QHash>
#include <QMenu>
#include <QPixmap>
#include <QToolButton>

#include <vector>

namespace {

const QString bookmarkedIcon = QStringLiteral("BookmarkedIcon.png");

// The bookmarked objects of the entity sorted by the key; nothing when the fetch fails.
std::vector<KeyValueCoding *> bookmarkedObjects(ObjectContext *context, const QString &entityName,
                                                const QString &sortKey)
{
    std::vector<KeyValueCoding *> objects;
    if (!context)
        return objects;
    static const Result<Predicate> predicate = Predicate::parse(QStringLiteral("isBookmarked == 1"));
    if (!predicate.ok())
        return objects;
    const Result<QList<ManagedObject *>> fetched =
        context->executeFetchRequest(FetchRequest(entityName, predicate.value()));
    if (!fetched.ok())
        return objects;
    objects.reserve(fetched.value().size());
    for (ManagedObject *object : fetched.value())
        objects.push_back(object);
    SortDescriptor::sort(objects, {SortDescriptor(sortKey, true)});
    return objects;
}

// Icons by image: a menu of a thousand persons shows two images, converted once each.
class IconCache {
public:
    QIcon icon(const QImage &image)
    {
        if (image.isNull())
            return {};
        auto found = m_icons.constFind(image.cacheKey());
        if (found != m_icons.constEnd())
            return *found;
        const QIcon made(QPixmap::fromImage(image));
        m_icons.insert(image.cacheKey(), made);
        return made;
    }

private:
    QHash<qint64, QIcon> m_icons;
};

void addHeadline(QMenu *menu, const char *key)
{
    QAction *headline = menu->addAction(localizedString(key));
    headline->setEnabled(false);
}

} // namespace

QuickAccessController::QuickAccessController(MyDocument *document) : m_document(document) {}

// The button's menu calls back only while the controller lives (it is the connections' context).
QuickAccessController::~QuickAccessController() = default;

QToolButton *QuickAccessController::popUpButton() const
{
    return m_popUpButton;
}

QAction *QuickAccessController::topLevelMenuItem(QObject *parent)
{
    auto *item = new QAction(localizedString("_QuickAccessController_OpenTopItem"), parent);
    item->setIcon(QIcon(QPixmap::fromImage(Images::imageNamed(bookmarkedIcon, QSize(14, 14)))));
    return item;
}

QToolButton *QuickAccessController::getPopUpButtonForToolbar()
{
    auto *button = new QToolButton;
    button->setObjectName(QStringLiteral("quickAccessPopUpButton"));
    button->resize(150, 24);
    button->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    button->setPopupMode(QToolButton::InstantPopup);
    button->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    QFont font = button->font();
    font.setPointSize(10);
    button->setFont(font);
    // A pull-down's first item is its face, not one of its entries.
    button->setDefaultAction(topLevelMenuItem(button));
    auto *menu = new QMenu(button);
    menu->setObjectName(QStringLiteral("quickAccessMenu"));
    button->setMenu(menu);
    connect(menu, &QMenu::aboutToShow, this, [this, menu] { popUpWillOpen(menu); });
    m_popUpButton = button;
    return button;
}

void QuickAccessController::popUpWillOpen(QMenu *menu)
{
    if (!menu)
        return;
    // The previous opening's entries go now (the menu deletes those it owns); their represented
    // objects may be gone.
    menu->clear();
    ObjectContext *context = m_document ? m_document->managedObjectContext() : nullptr;
    IconCache icons;
    const auto addObjects = [&](const QString &entity, const QString &sortKey, auto describe,
                                void (QuickAccessController::*open)(const QAction *)) {
        for (KeyValueCoding *object : bookmarkedObjects(context, entity, sortKey)) {
            auto *managed = static_cast<ManagedObject *>(object);
            const auto [title, image] = describe(managed);
            QAction *item = menu->addAction(icons.icon(image), title);
            item->setData(KeyValueCoding::toVariant(object));
            connect(item, &QAction::triggered, this, [this, item, open] { (this->*open)(item); });
        }
    };
    const auto addEdit = [&](const char *key, bool (QuickAccessController::*edit)()) {
        QAction *item = menu->addAction(localizedString(key));
        connect(item, &QAction::triggered, this, [this, edit] { (this->*edit)(); });
    };

    addHeadline(menu, "_QuickAccessController_PersonsHeadline");
    addObjects(
        QStringLiteral("Person"), QStringLiteral("fullName"),
        [](ManagedObject *object) {
            const auto *person = static_cast<Person *>(object);
            return std::pair{person->fullNameWithBirthDateIfAvailable(), person->genderIcon()};
        },
        &QuickAccessController::openPerson);
    addEdit("_QuickAccessController_EditBookmarkedPersons", &QuickAccessController::editBookmarkedPersons);
    menu->addSeparator();

    const QImage marriage = Images::imageNamed(QStringLiteral("SmallMarriageIcon.png"), QSize(16, 16));
    addHeadline(menu, "_QuickAccessController_FamiliesHeadline");
    addObjects(
        QStringLiteral("Family"), QStringLiteral("objectDescription"),
        [&marriage](ManagedObject *object) {
            return std::pair{static_cast<Family *>(object)->objectDescription(), marriage};
        },
        &QuickAccessController::openFamily);
    addEdit("_QuickAccessController_EditBookmarkedFamilies", &QuickAccessController::editBookmarkedFamilies);
    menu->addSeparator();

    addHeadline(menu, "_QuickAccessController_MediasHeadline");
    addObjects(
        QStringLiteral("BaseMedia"), QStringLiteral("objectDescription"),
        [](ManagedObject *object) {
            const auto *media = static_cast<BaseMedia *>(object);
            return std::pair{media->objectDescription(), media->objectIcon()};
        },
        &QuickAccessController::openMedia);
    addEdit("_QuickAccessController_EditBookmarkedMedias", &QuickAccessController::editBookmarkedMedias);
}

void QuickAccessController::openDescriptionOf(const QAction *item, const QString &paneName,
                                              const QString &attribute)
{
    if (!item || !m_document)
        return;
    auto *object = dynamic_cast<BaseObject *>(KeyValueCoding::fromVariant(item->data()));
    if (!object || object->isDeleted())
        return;
    std::shared_ptr<FunctionPaneDescription> description;
    if (paneName.isEmpty()) {
        description = object->objectEditFunctionPaneDescription();
    } else {
        description = FunctionPaneDescription::create(paneName, m_document->managedObjectContext());
        description->localFunctionPaneAttributes().insert(attribute, KeyValueCoding::toVariant(object));
    }
    if (!description)
        return;
    auto *window = qobject_cast<PathPaneContainerWindow *>(m_document->windowForSheet());
    if (!window || !window->pathPaneContainerController())
        window = m_document->mainWindow();
    if (window && window->pathPaneContainerController())
        window->pathPaneContainerController()->appendFunctionPaneWithFunctionPaneDescription(description);
}

void QuickAccessController::openPerson(const QAction *item)
{
    openDescriptionOf(item, QStringLiteral("EditPersonPane"), QStringLiteral("personObject"));
}

void QuickAccessController::openFamily(const QAction *item)
{
    openDescriptionOf(item, QStringLiteral("EditFamilyPane"), QStringLiteral("familyObject"));
}

void QuickAccessController::openMedia(const QAction *item)
{
    // Each kind of medium has its own editor, which the medium names.
    openDescriptionOf(item, QString(), QString());
}

bool QuickAccessController::editBookmarks(const QString &entityName)
{
    if (!m_document || !m_document->managedObjectContext())
        return false;
    QWidget *window = m_popUpButton ? m_popUpButton->window() : nullptr;
    if (!window)
        window = m_document->windowForSheet();
    return BaseSheet::create<QuickAccessControllerEditBookmarksDialog>(m_document->managedObjectContext(),
                                                                       entityName)
        ->openAsSheetModalForWindow(window);
}

bool QuickAccessController::editBookmarkedPersons()
{
    return editBookmarks(QStringLiteral("Person"));
}

bool QuickAccessController::editBookmarkedFamilies()
{
    return editBookmarks(QStringLiteral("Family"));
}

bool QuickAccessController::editBookmarkedMedias()
{
    return editBookmarks(QStringLiteral("BaseMedia"));
}

QImage QuickAccessController::addBookmarkedImageToLabelImage(const QImage &image)
{
    return ::addBookmarkedImageToLabelImage(image);
}
