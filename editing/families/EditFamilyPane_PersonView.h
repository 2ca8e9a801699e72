#pragma once
// A partner of the family (the man's or the woman's view): a short form of the person in the slot
// (names, birth and death, the picture with its count) or, with the slot empty, a text saying how
// to fill it; pull-downs to the person's other partners (they replace the family editor) and to
// the person's parents' families (they open on top), each ending with an item that creates one;
// and buttons to add, remove, edit or pick the person. Persons dragged from a person list fill the
// slot; a member of the family is refused. The two views differ only by their slot and texts.

#include "app/panes/BaseFunctionPaneContainerSubViewController.h"
#include "app/panes/ButtonBarButton.h"
#include "editing/media/AddMediaController.h"
#include "platform/controllers/KeyPathObserver.h"

#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QStackedWidget>
#include <QToolButton>

class BaseMedia;

#include <array>

class AutoCompletitionComboBox;
class Family;
class Person;
class PersonSelectionWidget;
class QLineEdit;

class EditFamilyPane_PersonView : public BaseFunctionPaneContainerSubViewController {
    Q_OBJECT
public:
    ~EditFamilyPane_PersonView() override;

    static bool canClose() { return false; }
    QString nibName() const override { return QStringLiteral("EditFamilyPane_PersonView.nib"); }
    QVariant defaultValueForKey(const QString &key) const override;
    // Follows the person in the slot: the woman's title for a woman, the man's for a man, the
    // view's own without a person.
    QString displayName() const override;

    // The family's key of the slot ("man" or "woman").
    virtual QString familyPersonKey() const = 0;
    virtual QString noPersonText() const = 0;

    Family *familyObject() const;
    Person *personObject() const;

    void addPerson();
    void removePerson();
    void editPerson();
    void searchPerson();
    void searchPersonDidEnd();
    void personPictureClicked();
    // After the add-media controller made media: the first medium that is no picture opens.
    void didAddMedia(const QList<BaseMedia *> &media);
    AddMediaController *addMediaController() const { return m_addMediaController; }
    void jumpToPartner(Family *family);
    void addPartner();
    void jumpToParents(Family *family);
    void addParents();

    void populateBottomButtonBar() override;
    QStringList typesForRecievingDrop() const override;
    Qt::DropAction validateDrop(const QMimeData *data) override;
    bool acceptDrop(const QMimeData *data) override;

    // Refreshes: the shown tab, the pull-downs, the picture.
    void updateTabView();
    void updatePartnerPopUp();
    void updateParentsPopUp();
    void updatePersonPicture();

    QStackedWidget *noPersonTabView() const { return m_noPersonTabView; }
    QLabel *noPersonLabel() const { return m_noPersonLabel; }
    QPushButton *partnerPopUp() const { return m_partnerPopUp; }
    QPushButton *parentsPopUp() const { return m_parentsPopUp; }
    QToolButton *personPictureButton() const { return m_personPictureButton; }
    QLabel *personPictureCountLabel() const { return m_personPictureCountLabel; }
    QLineEdit *fieldForKey(const QString &key) const;
    ButtonBarButton *addButton() const { return m_addButton; }
    ButtonBarButton *removeButton() const { return m_removeButton; }
    ButtonBarButton *editButton() const { return m_editButton; }
    ButtonBarButton *searchButton() const { return m_searchButton; }
    PersonSelectionWidget *personSelectionWidget() const { return m_personSelectionWidget; }

protected:
    EditFamilyPane_PersonView();
    QWidget *buildContentView(const QString &nibName) override;

private:
    void appendFamilyEditor(Family *family, bool replace);
    void scheduleUpdates();
    void updateButtons();

    QPointer<QStackedWidget> m_noPersonTabView;
    QPointer<QLabel> m_noPersonLabel;
    QPointer<QToolButton> m_personPictureButton;
    // Made for the person in the slot at the click that opened it.
    QPointer<AddMediaController> m_addMediaController;
    QPointer<QLabel> m_personPictureCountLabel;
    QPointer<QPushButton> m_partnerPopUp;
    QPointer<QPushButton> m_parentsPopUp;
    QList<QPair<QString, QPointer<QLineEdit>>> m_fields;
    QPointer<ButtonBarButton> m_addButton;
    QPointer<ButtonBarButton> m_removeButton;
    QPointer<ButtonBarButton> m_editButton;
    QPointer<ButtonBarButton> m_searchButton;
    PersonSelectionWidget *m_personSelectionWidget = nullptr; // a child of the view, made on first use
    // The slot, either partner, the person's parent and partner families, the person's media.
    std::array<KeyPathObserver, 5> m_observers;
    bool m_updateScheduled = false;
};

class EditFamilyPane_ManPersonView final : public EditFamilyPane_PersonView {
    Q_OBJECT
public:
    static QString subViewDisplayName();
    QVariant defaultValueForKey(const QString &key) const override;
    QString familyPersonKey() const override { return QStringLiteral("man"); }
    QString noPersonText() const override;
    QString dropInformativeString() const override;
};

class EditFamilyPane_WomanPersonView final : public EditFamilyPane_PersonView {
    Q_OBJECT
public:
    static QString subViewDisplayName();
    QVariant defaultValueForKey(const QString &key) const override;
    QString familyPersonKey() const override { return QStringLiteral("woman"); }
    QString noPersonText() const override;
    QString dropInformativeString() const override;
};
