#pragma once
// An editable combo box that offers, while the user types, the values one attribute already holds
// in the document (AutoCompletition): every change of the text recomputes the list from the text
// the user typed (the inline completion it added left out), never offering that exact text, and
// while the setting "AutoCompletitionEnabled" is on the box completes the text inline with the
// first suggestion that begins with it. Its list stays empty until setName() told it where the
// values come from. Typed text is plain text throughout.

#include <QComboBox>
#include <QPointer>
#include <QStringList>

class ObjectContext;

class AutoCompletitionComboBox final : public QComboBox {
    Q_OBJECT
public:
    static QString enabledKey(); // "AutoCompletitionEnabled"

    explicit AutoCompletitionComboBox(QWidget *parent = nullptr);
    ~AutoCompletitionComboBox() override;

    // Where suggestions come from: the entity ("Person", "Event"), its key ("lastName", "place",
    // "country") and the document's context, which the box does not own.
    void setName(const QString &name, const QString &andKey, ObjectContext *andContext);

    // Whether the box completes inline (follows the setting).
    bool completes() const { return m_completes; }
    // The suggestions for the current text; empty before the first change or without a source.
    const QStringList &currentAutoCompletitions() const { return m_currentAutoCompletitions; }
    // The text as the user typed it: the box's text without the selected inline completion.
    QString typedText() const;

    // Recomputes the suggestions and reloads the list; run on every edit of the text.
    void controlTextDidChange();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void textEdited(const QString &text);
    void completeInline(const QString &typed);

    QStringList m_currentAutoCompletitions;
    QString m_key;
    QString m_name;
    QPointer<ObjectContext> m_context;
    quint64 m_observer = 0;
    bool m_completes = true;
    bool m_deleting = false; // the edit under way comes from a deleting key
};
