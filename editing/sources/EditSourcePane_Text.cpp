/*
 * Shows the source's text in a single plain-text editor, which is itself the content view, without
 * a surrounding container. buildContentView() creates the editor and binds it to the key "text".
 * The member is a QPointer, so textView() gives nullptr before that and after the editor is
 * destroyed.
 */
#include "editing/sources/EditSourcePane_Text.h"

#include "editing/persons/EditPersonSubViews.h"
#include "editing/sources/EditSourcePane.h"
#include "model/Source.h"
#include "platform/foundation/LocalizedString.h"

#include <QPlainTextEdit>

namespace {

// The text keeps 2 points from the sides and 6 from the top and bottom.
class SourceTextView final : public QPlainTextEdit {
public:
    SourceTextView()
    {
        // A QTextDocument brings a margin of its own, which would add to the viewport margins set
        // next.
        document()->setDocumentMargin(0);
        setViewportMargins(2, 6, 2, 6);
    }
};

} // namespace

EditSourcePane_Text::EditSourcePane_Text() = default;
EditSourcePane_Text::~EditSourcePane_Text() = default;

QString EditSourcePane_Text::subViewDisplayName()
{
    return localizedString(QStringLiteral("_EditSourcePane_TextSubViewName"));
}

QVariant EditSourcePane_Text::defaultValueForKey(const QString &key) const
{
    if (key == u"minFrameSize")
        return EditPersonSubViews::sizeString(200, 150);
    if (key == u"maxFrameSize")
        return EditPersonSubViews::unlimitedSizeString();
    return BaseFunctionPaneContainerSubViewController::defaultValueForKey(key);
}

Source *EditSourcePane_Text::sourceObject() const
{
    return EditSourcePane::sourceOfPane(functionPane());
}

QWidget *EditSourcePane_Text::buildContentView(const QString &)
{
    m_textView = new SourceTextView;
    m_textView->setObjectName(QStringLiteral("textView"));
    // Tab moves on to the next control instead of typing a tab character, so the keyboard can
    // leave the editor.
    m_textView->setTabChangesFocus(true);
    m_textView->setFrameShape(QFrame::NoFrame);
    EditPersonSubViews::bindField(m_textView, sourceObject(), QStringLiteral("text"));
    // The editor is the only control here, so it is both ends of the key view chain.
    setFirstKeyView(m_textView);
    setLastKeyView(m_textView);
    return m_textView;
}
