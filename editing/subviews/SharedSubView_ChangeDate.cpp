/*
 * Shows two dates of one object as selectable text and keeps them current. Building the content
 * asks the pane for the object once, remembers its context beside it, and registers for that
 * context's change notification when there is an object. From then on both dates are written by
 * refresh(), which goes through shownObject() so that a vanished object leaves blank fields. The
 * remembered pointer may be dereferenced only after the context is known to exist.
 */
#include "editing/subviews/SharedSubView_ChangeDate.h"

#include "editing/ObjectProtocols.h"
#include "editing/persons/EditPersonSubViews.h"
#include "editing/subviews/SharedSubViews.h"
#include "model/BaseObject.h"
#include "platform/foundation/LocalizedString.h"
#include "platform/store/ObjectContext.h"

#include <QFormLayout>
#include <QLabel>
#include <QLocale>
#include <QTimer>

#include <algorithm>

using namespace Qt::StringLiterals;

namespace {

} // namespace

SharedSubView_ChangeDate::SharedSubView_ChangeDate() = default;
SharedSubView_ChangeDate::~SharedSubView_ChangeDate() = default;

QString SharedSubView_ChangeDate::subViewDisplayName()
{
    return localizedString(u"_SharedSubViews_ChangeDateSubViewName"_s);
}

// The height of 80 stands in both the minimum and the maximum, which keeps the box from growing
// vertically; change the two together.
QVariant SharedSubView_ChangeDate::defaultValueForKey(const QString &key) const
{
    if (key == u"minFrameSize")
        return EditPersonSubViews::sizeString(150, 80);
    if (key == u"maxFrameSize")
        return EditPersonSubViews::unlimitedWidthSizeString(80);
    return BaseFunctionPaneContainerSubViewController::defaultValueForKey(key);
}

// An invalid date gives the no-date text instead of an empty string. A valid one is converted to
// local time first, so 12:00 UTC reads 14:00 at UTC+2.
QString SharedSubView_ChangeDate::displayStringForDate(const QDateTime &date)
{
    if (!date.isValid())
        return localizedString(u"_SharedSubViews_ChangeDate_NoDate"_s);
    return QLocale().toString(date.toLocalTime(), QLocale::LongFormat);
}

// The order of the test matters: the context owns the object, so m_object may dangle once
// m_context is null, and isLive() must not be reached then.
ManagedObject *SharedSubView_ChangeDate::shownObject() const
{
    // The sub view may outlive its document by a pass of the event loop.
    return m_context && PersonEditorActions::isLive(m_object) ? m_object : nullptr;
}

QWidget *SharedSubView_ChangeDate::buildContentView(const QString &)
{
    m_object = SharedSubViews::providedObject<ChangeDateObjectProtocol>(
        *this, &ChangeDateObjectProtocol::objectForChangeDate);
    m_context = m_object ? m_object->context() : nullptr;
    auto *content = new QWidget;
    auto *form = new QFormLayout(content);
    form->setContentsMargins(12, 6, 12, 6);
    form->setVerticalSpacing(4);
    form->setFieldGrowthPolicy(QFormLayout::AllNonFixedFieldsGrow);
    const auto field = [content] {
        auto *label = new QLabel(content);
        label->setTextFormat(Qt::PlainText);
        label->setTextInteractionFlags(Qt::TextSelectableByMouse);
        return label;
    };
    m_creationDateField = field();
    m_creationDateField->setObjectName(u"creationDate"_s);
    m_changeDateField = field();
    m_changeDateField->setObjectName(u"changeDate"_s);
    form->addRow(localizedString(u"_SharedSubViews_ChangeDate_CreationDateLabel"_s), m_creationDateField);
    form->addRow(localizedString(u"_SharedSubViews_ChangeDate_ChangeDateLabel"_s), m_changeDateField);

    // With no provided object nothing is observed and both fields stay empty.
    if (ObjectContext *context = m_object ? m_object->context() : nullptr) {
        // The document stamps the change date while this notification is delivered, possibly after
        // this observer (a tracking that resumed later registers again); reading once more after
        // the delivery shows the stamp whichever came first.
        QPointer<SharedSubView_ChangeDate> self(this);
        m_changeObserver = ScopedObserver(
            NotificationCenter::defaultCenter(), ObjectContext::objectsDidChangeNotification(), context,
            [self](const Notification &notification) {
                if (!self || !self->m_context)
                    return;
                // Compares addresses without dereferencing m_object, so it also works for an
                // object that was just deleted. A missing list counts as empty.
                const auto mentions = [&](const char *list) {
                    const QVariantList objects =
                        notification.userInfo.value(QString::fromLatin1(list)).toList();
                    return std::any_of(objects.begin(), objects.end(), [&](const QVariant &entry) {
                        return KeyValueCoding::fromVariant(entry) == self->m_object;
                    });
                };
                if (!mentions("updated") && !mentions("deleted"))
                    return;
                self->refresh();
                // Naming the sub view as the timer's context object drops the pending call if the
                // view is destroyed first.
                QTimer::singleShot(0, self.data(), [self] {
                    if (self)
                        self->refresh();
                });
            });
    }
    refresh();
    return content;
}

// A null object clears both fields, and the signal is sent in that case too.
void SharedSubView_ChangeDate::refresh()
{
    const auto *object = dynamic_cast<const BaseObject *>(shownObject());
    if (m_creationDateField)
        m_creationDateField->setText(object ? displayStringForDate(object->creationDate()) : QString());
    if (m_changeDateField)
        m_changeDateField->setText(object ? displayStringForDate(object->changeDate()) : QString());
    Q_EMIT datesRefreshed();
}
