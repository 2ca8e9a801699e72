/*
 * Lists a person's families in a table and opens a family's editor when a row is clicked.
 * buildContentView creates the table, and buildRows then fills it with a parents group and a
 * partners group, each closed by a row that creates a new family. The rows paint themselves from
 * the live model and reload the table through their observers when the family changes. rowClicked
 * turns the clicked row into a family, existing or new, and appends its editor to the path once
 * the click has been handled. The row indexes stored by buildRows tell rowClicked which add row
 * was hit, so they must always describe the list the table holds.
 */
#include "editing/persons/EditPersonPane_RelatedFamilies.h"

#include "app/panes/BaseFunctionPaneController.h"
#include "app/panes/PathPaneContainerController.h"
#include "editing/families/FamilyEditorActions.h"
#include "editing/persons/EditPersonSubViews.h"
#include "editing/persons/PersonEditorActions.h"
#include "model/Event.h"
#include "model/Family.h"
#include "model/FunctionPaneDescription.h"
#include "model/Person.h"
#include "platform/foundation/LocalizedString.h"
#include "platform/images/Images.h"

#include <QFontMetricsF>
#include <QHeaderView>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QTimer>

using namespace Qt::StringLiterals;

namespace {

// Sized in pixels rather than points, so text keeps its proportion to the row heights and icon
// sizes, which are fixed numbers too.
QFont systemFont(int pixels)
{
    QFont font;
    font.setPixelSize(pixels);
    return font;
}

void drawSeparator(QPainter &painter, const QRectF &rect)
{
    painter.setPen(QPen(QColor::fromRgbF(0.9, 0.9, 0.9), 1));
    // Half a unit above the bottom edge centres the 1 wide pen on the last pixel row: in a row
    // from 0 to 19 the line lies at 18.5 and covers 18 to 19.
    const double y = rect.y() + rect.height() - 0.5;
    painter.drawLine(QPointF(rect.x(), y), QPointF(rect.x() + rect.width(), y));
}

void drawGreyText(QPainter &painter, const QString &text, const QRectF &rect)
{
    // The font has to be set before the text is shortened, because the metrics below are taken
    // from the painter's current font.
    painter.setFont(systemFont(10));
    painter.setPen(Qt::gray);
    painter.drawText(rect, Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine,
                     QFontMetricsF(painter.font()).elidedText(text, Qt::ElideRight, rect.width()));
}

// "  ", the event kind's icon and the date, in the small grey date style, after x.
void drawDate(QPainter &painter, const QString &eventKey, const QString &date, double x, const QRectF &rect)
{
    const QImage icon = Images::scaledImageWithSize(Event::iconForEventKey(eventKey), QSize(16, 16));
    QFont font = systemFont(8);
    painter.setFont(font);
    painter.setPen(Qt::gray);
    // The two spaces are not drawn; only their width in the date font is added, as a gap between
    // the name and the icon.
    x += QFontMetricsF(font).horizontalAdvance(u"  "_s);
    if (!icon.isNull()) {
        painter.drawImage(QRectF(x, rect.y() + (rect.height() - 16) / 2, 16, 16), icon);
        // Only a drawn icon moves the date to the right; without one the date starts directly
        // after the gap.
        x += 16;
    }
    painter.drawText(QRectF(x, rect.y(), rect.right() - x, rect.height()),
                     Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine, date);
}

// The width drawNameWithGender uses for the person.
double nameWidth(const Person *person)
{
    // The 14, the leading space and the font size repeat what drawNameWithGender draws. Change
    // them together, or the dates placed after the name will overlap it or drift away.
    return 14 + QFontMetricsF(systemFont(10)).horizontalAdvance(u" "_s + person->fullName());
}

} // namespace

void EditPersonPane_RelatedFamilies_BaseRow::drawNameWithGender(QPainter &painter, const Person *person,
                                                                const QRectF &rect)
{
    // A missing person draws nothing, so callers can pass an empty partner and simply leave that
    // space blank.
    if (!person)
        return;
    const QImage icon = person->genderIcon();
    double x = rect.x();
    if (!icon.isNull()) {
        painter.drawImage(QRectF(x, rect.y() + (rect.height() - 14) / 2, 14, 14), icon);
        x += 14;
    }
    painter.setFont(systemFont(10));
    painter.setPen(Qt::black);
    // The text gets what the icon leaves of the rectangle: with a width of 90 and an icon, 76
    // remain, and a longer name ends in an ellipsis.
    const QRectF textRect(x, rect.y(), rect.right() - x, rect.height());
    // The name is outside text: drawn as it stands, never read as markup.
    painter.drawText(textRect, Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine,
                     QFontMetricsF(painter.font())
                         .elidedText(u" "_s + person->fullName(), Qt::ElideRight, textRect.width()));
}

// Each key path gets an observer of its own, kept in m_observers for as long as the row lives. The
// callback holds the table weakly and not the row, so a notification that arrives after the table
// is gone does nothing.
void EditPersonPane_RelatedFamilies_BaseRow::observeFamily(Family *family, const QStringList &keyPaths)
{
    for (const QString &keyPath : keyPaths) {
        auto observer = std::make_unique<KeyPathObserver>();
        QPointer<AquaSelectionTopicTableView> table(tableView());
        // A changed name redraws; an added or removed child also changes the row's height.
        observer->observe(family, keyPath, [table] {
            if (table)
                table->reloadData();
        });
        m_observers.push_back(std::move(observer));
    }
}

EditPersonPane_RelatedFamilies_ParentsRow::EditPersonPane_RelatedFamilies_ParentsRow(
    AquaSelectionTopicTableView *tableView, Family *family)
    : EditPersonPane_RelatedFamilies_BaseRow(tableView), m_family(family)
{
    // Both the partner and the partner's name are observed: the first reports that another person
    // took the place, the second that the same person was renamed.
    observeFamily(family, {u"man"_s, u"man.fullName"_s, u"woman"_s, u"woman.fullName"_s});
}

void EditPersonPane_RelatedFamilies_ParentsRow::drawInRect(QPainter &painter, const QRectF &rect) const
{
    EditPersonPane_RelatedFamilies_BaseRow::drawInRect(painter, rect);
    drawSeparator(painter, rect);
    // The text is indented by 20 and split into equal halves. In a row 200 wide it is 180 wide, so
    // the man starts at 20 and the woman at 110, each with 90. The row height of 19 leaves 14,
    // exactly the height of the gender icon.
    const QRectF text(rect.x() + 20, rect.y() + 3, rect.width() - 20, rect.height() - 5);
    const double half = text.width() / 2;
    const Person *man = PersonEditorActions::isLive(m_family) ? m_family->man() : nullptr;
    const Person *woman = PersonEditorActions::isLive(m_family) ? m_family->woman() : nullptr;
    // The notice appears only when both parents are missing. With one parent known, the other half
    // stays blank and the known one keeps the usual side.
    if (!man && !woman) {
        drawGreyText(painter, localizedString(u"_EditPersonPane_RelatedFamilies_NoParentsFoundInFamily"_s),
                     text);
        return;
    }
    drawNameWithGender(painter, man, QRectF(text.x(), text.y(), half, text.height()));
    drawNameWithGender(painter, woman, QRectF(text.x() + half, text.y(), half, text.height()));
}

EditPersonPane_RelatedFamilies_PartnersRow::EditPersonPane_RelatedFamilies_PartnersRow(
    AquaSelectionTopicTableView *tableView, Family *family, Person *hiddenPerson)
    : EditPersonPane_RelatedFamilies_BaseRow(tableView), m_family(family), m_hiddenPerson(hiddenPerson)
{
    observeFamily(family,
                  {u"allChildsInFamily"_s, u"man"_s, u"man.fullName"_s, u"woman"_s, u"woman.fullName"_s});
}

// Must grow with the child lines that drawInRect paints. A family with three children is 20 + 57 =
// 77 high; one that is no longer live counts no children and is 20 high.
double EditPersonPane_RelatedFamilies_PartnersRow::height() const
{
    const int children = PersonEditorActions::isLive(m_family) ? int(m_family->childRelations().size()) : 0;
    return 20 + 19 * children;
}

// The hidden person is recognised by pointer, not by name. A family that is no longer live has no
// partner, so the row falls back to its notice instead of reading the family.
Person *EditPersonPane_RelatedFamilies_PartnersRow::partner() const
{
    if (!PersonEditorActions::isLive(m_family))
        return nullptr;
    if (Person *man = m_family->man(); man && man != m_hiddenPerson)
        return man;
    if (Person *woman = m_family->woman(); woman && woman != m_hiddenPerson)
        return woman;
    return nullptr;
}

void EditPersonPane_RelatedFamilies_PartnersRow::drawInRect(QPainter &painter, const QRectF &rect) const
{
    drawSeparator(painter, rect);
    EditPersonPane_RelatedFamilies_BaseRow::drawInRect(painter, rect);
    if (const Person *shown = partner()) {
        const QRectF line(rect.x() + 20, rect.y() + 3, rect.width() - 20, 16);
        drawNameWithGender(painter, shown, line);
        // A partner is returned only for a live family, so the marriage date can be read here
        // without testing the family again. The date is placed by the measured width of the name
        // before it.
        if (const std::optional<QString> date = m_family->marriageDate(); date && !date->isEmpty())
            drawDate(painter, u"_FamilyEvent_Marriage"_s, *date, line.x() + nameWidth(shown), line);
    } else {
        drawGreyText(painter, localizedString(u"_EditPersonPane_RelatedFamilies_NoPartnerFoundInFamily"_s),
                     QRectF(rect.x() + 20, rect.y() + 6, rect.width() - 20, 12));
    }
    const QList<Person *> children = FamilyEditorActions::childrenByBirthDate(m_family);
    for (int i = 0; i < children.size(); ++i) {
        // Children are indented by 40, twice as far as the partner, and start below the partner's
        // line: the first at 23 from the top of the row, the second at 42, the third at 61. The
        // step of 19 is the same as in height().
        const QRectF line(rect.x() + 40, rect.y() + 3 + 20 + 19 * i, rect.width() - 40, 19);
        const Person *child = children.at(i);
        drawNameWithGender(painter, child, line);
        if (const std::optional<QString> birth = child->birthDate(); birth && !birth->isEmpty())
            drawDate(painter, u"_PersonEvent_Birth"_s, *birth, line.x() + nameWidth(child), line);
    }
}

EditPersonPane_RelatedFamilies_ClickableRow::EditPersonPane_RelatedFamilies_ClickableRow(
    AquaSelectionTopicTableView *tableView, QString title)
    : EditPersonPane_RelatedFamilies_BaseRow(tableView), m_title(std::move(title))
{
}

void EditPersonPane_RelatedFamilies_ClickableRow::drawInRect(QPainter &painter, const QRectF &rect) const
{
    EditPersonPane_RelatedFamilies_BaseRow::drawInRect(painter, rect);
    painter.setRenderHint(QPainter::Antialiasing);
    QPainterPath box;
    // In a row 22 high the box is 13 high. Qt limits a corner radius to half the side, so the
    // vertical radius becomes 6.5 and the ends are round from top to bottom.
    box.addRoundedRect(rect.adjusted(30, 4.5, -30, -4.5), 10, 10);
    // The gradient spans the whole row while the box is inset by 4.5, so the box shows only the
    // middle part of it, from about 0.96 to 0.84 in brightness.
    QLinearGradient gradient(rect.topLeft(), rect.bottomLeft());
    gradient.setColorAt(0, Qt::white);
    gradient.setColorAt(1, QColor::fromRgbF(0.8, 0.8, 0.8));
    painter.fillPath(box, gradient);
    painter.setPen(QColor::fromRgbF(0, 0, 0, 0.5));
    painter.drawPath(box);
    const QImage plus = Images::imageNamed(u"SmallPlusButton.png"_s);
    if (!plus.isNull())
        painter.drawImage(QPointF(rect.x() + 32, rect.y() + 6), plus);
    painter.setFont(systemFont(10));
    painter.setPen(QColor::fromRgbF(0.3, 0.3, 0.3));
    // The title starts at 50, leaving 18 for the plus image that begins at 32.
    painter.drawText(rect.adjusted(50, 4, -50, -4), Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine,
                     m_title);
}

EditPersonPane_RelatedFamilies::EditPersonPane_RelatedFamilies() = default;

EditPersonPane_RelatedFamilies::~EditPersonPane_RelatedFamilies()
{
    // The table is a widget that may be destroyed before this object; the QPointer is then null
    // and there is nothing left to detach.
    if (m_relatedFamiliesTableView)
        m_relatedFamiliesTableView->removeDelegateAndDataSource();
}

QString EditPersonPane_RelatedFamilies::subViewDisplayName()
{
    return localizedString(u"_EditPersonPane_RelatedFamiliesName"_s);
}

QVariant EditPersonPane_RelatedFamilies::defaultValueForKey(const QString &key) const
{
    if (key == u"minFrameSize")
        return EditPersonSubViews::sizeString(200, 140);
    return BaseFunctionPaneContainerSubViewController::defaultValueForKey(key);
}

// Looked up through the pane on every call and not stored, so callers must expect nullptr at any
// time.
Person *EditPersonPane_RelatedFamilies::personObject() const
{
    return EditPersonSubViews::panePerson(*this);
}

// The rows are built before the table is returned, and buildRows finds the person through the
// pane. The sub view therefore has to belong to its pane by now, or the parents group shows only
// its add row. The same table is first and last key view because it is the only control here.
QWidget *EditPersonPane_RelatedFamilies::buildContentView(const QString &)
{
    m_relatedFamiliesTableView = new AquaSelectionTopicTableView;
    m_relatedFamiliesTableView->setObjectName(u"relatedFamiliesTableView"_s);
    m_relatedFamiliesTableView->horizontalHeader()->hide();
    m_relatedFamiliesTableView->horizontalHeader()->setStretchLastSection(true);
    m_relatedFamiliesTableView->setShowGrid(false);
    // No row is ever selected; a click acts at once.
    m_relatedFamiliesTableView->setTopicTableViewDelegate(
        {[](AquaSelectionTopicTableView_BaseRow *) { return false; }, {}});
    // Passing this as the connection's context ends the connection with the sub view. The row
    // number is checked against the items before use, and the table keeps ownership of the row
    // handed on.
    connect(m_relatedFamiliesTableView, &QAbstractItemView::clicked, this, [this](const QModelIndex &index) {
        const auto &items = m_relatedFamiliesTableView->items();
        if (index.isValid() && size_t(index.row()) < items.size())
            rowClicked(items[size_t(index.row())].get());
    });
    buildRows();
    setFirstKeyView(m_relatedFamiliesTableView);
    setLastKeyView(m_relatedFamiliesTableView);
    return m_relatedFamiliesTableView;
}

// Builds the whole list anew and replaces the old one. For one parents family and two partner
// families the rows are: 0 topic, 1 parents, 2 add parents, 3 topic, 4 and 5 partners, 6 add
// partner; the stored indexes become 2 and 6. The rows observe only their own families, so a
// family newly joined by the person appears after the next call.
void EditPersonPane_RelatedFamilies::buildRows()
{
    AquaSelectionTopicTableView *table = m_relatedFamiliesTableView;
    if (!table)
        return;
    std::vector<std::unique_ptr<AquaSelectionTopicTableView_BaseRow>> rows;
    Person *person = personObject();
    rows.push_back(std::make_unique<AquaSelectionTopicTableView_TopicRow>(
        table, localizedString(u"_EditPersonPane_RelatedFamilies_ParentsTopic"_s)));
    const size_t firstParents = rows.size();
    if (person) {
        for (Family *family : person->familiesWithPersonAsChild())
            rows.push_back(std::make_unique<EditPersonPane_RelatedFamilies_ParentsRow>(table, family));
    }
    auto addParents = std::make_unique<EditPersonPane_RelatedFamilies_ClickableRow>(
        table, localizedString(u"_EditPersonPane_RelatedFamilies_AddParentsRow"_s));
    // The shadow belongs to the row directly below the topic: the first family, or the add row
    // when the group is empty. It is set before addParents is moved into the list, since the
    // pointer is empty afterwards.
    if (firstParents == rows.size())
        addParents->setDrawTopOverhangShadow(true);
    else
        rows.at(firstParents)->setDrawTopOverhangShadow(true);
    rows.push_back(std::move(addParents));
    m_addParentsRowIndex = int(rows.size()) - 1;

    rows.push_back(std::make_unique<AquaSelectionTopicTableView_TopicRow>(
        table, localizedString(u"_EditPersonPane_RelatedFamilies_PartnersTopic"_s)));
    const size_t firstPartners = rows.size();
    for (Family *family : FamilyEditorActions::partnerFamiliesByMarriageDate(person))
        rows.push_back(std::make_unique<EditPersonPane_RelatedFamilies_PartnersRow>(table, family, person));
    auto addPartner = std::make_unique<EditPersonPane_RelatedFamilies_ClickableRow>(
        table, localizedString(u"_EditPersonPane_RelatedFamilies_AddPartnersRow"_s));
    if (firstPartners == rows.size())
        addPartner->setDrawTopOverhangShadow(true);
    else
        rows.at(firstPartners)->setDrawTopOverhangShadow(true);
    rows.push_back(std::move(addPartner));
    m_addPartnerRowIndex = int(rows.size()) - 1;
    // Hands the rows over to the table, so pointers to rows of the previous list must not be used
    // after this.
    table->setItems(std::move(rows));
}

void EditPersonPane_RelatedFamilies::rowClicked(AquaSelectionTopicTableView_BaseRow *row)
{
    Person *person = personObject();
    AquaSelectionTopicTableView *table = m_relatedFamiliesTableView;
    BaseFunctionPaneController *pane = functionPane();
    // Everything needed to open an editor is tested before anything is created; otherwise a click
    // could add a family to the data and then have nowhere to show it.
    if (m_opening || !person || !table || !pane || !pane->pathPaneContainerController())
        return;
    const auto &items = table->items();
    int index = -1;
    for (size_t i = 0; i < items.size(); ++i) {
        if (items[i].get() == row)
            index = int(i);
    }
    Family *family = nullptr;
    // Both add rows have the same class and no family, so only their position tells them apart.
    if (index == m_addParentsRowIndex)
        family = FamilyEditorActions::addParents(person);
    else if (index == m_addPartnerRowIndex)
        family = PersonEditorActions::createFamilyAroundPerson(
            person, person->isFemale() ? PersonEditorActions::WomanRole : PersonEditorActions::ManRole);
    else if (auto *familyRow = dynamic_cast<EditPersonPane_RelatedFamilies_BaseRow *>(row))
        family = familyRow->family();
    // Ends the click for topic rows, which stand for no family, and when no family could be
    // created. The table is still attached at this point and keeps working.
    if (!PersonEditorActions::isLive(family))
        return;
    // The person's pane is about to be covered: the table asks nothing more.
    table->removeDelegateAndDataSource();
    m_opening = true;
    PathPaneContainerController *path = pane->pathPaneContainerController();
    auto description = family->objectEditFunctionPaneDescription();
    // Opening waits for the event loop, so the table's click signal has returned before the path
    // changes. The timer is tied to the path and dropped if that is destroyed first; the callback
    // captures nothing of this sub view.
    QTimer::singleShot(
        0, path, [path, description] { path->appendFunctionPaneWithFunctionPaneDescription(description); });
}
