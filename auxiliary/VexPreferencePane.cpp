/*
 * Keeps a pane's view under a guarded pointer and makes panes by name from a process-wide table of
 * factories.
 */
#include "auxiliary/VexPreferencePane.h"

#include "auxiliary/NibRegistry.h"

#include <QHash>
#include <QWidget>

namespace {

QHash<QString, VexPreferencePane::Factory> &paneClasses()
{
    static QHash<QString, VexPreferencePane::Factory> classes;
    return classes;
}

} // namespace

VexPreferencePane::VexPreferencePane() = default;

VexPreferencePane::~VexPreferencePane()
{
    // The pointer turns null when a parent widget has already deleted the view, so it is not
    // deleted twice.
    delete m_contentView.data();
}

QWidget *VexPreferencePane::contentView() const
{
    return m_contentView;
}

void VexPreferencePane::setContentView(QWidget *view)
{
    // Setting the same view again must stop here, or the delete below would destroy the view being
    // kept.
    if (view == m_contentView)
        return;
    delete m_contentView.data();
    m_contentView = view;
}

void VexPreferencePane::loadNib()
{
    if (m_nibName.isEmpty())
        return;
    if (QWidget *view = NibRegistry::instantiate(m_nibName, this))
        setContentView(view);
}

void VexPreferencePane::registerPaneClass(const QString &className, Factory factory)
{
    paneClasses().insert(className, std::move(factory));
}

std::unique_ptr<VexPreferencePane> VexPreferencePane::createPaneOfClass(const QString &className)
{
    const Factory factory = paneClasses().value(className);
    // An unknown name yields an empty function; a factory that answers null falls through to the
    // base pane as well.
    if (factory) {
        if (std::unique_ptr<VexPreferencePane> pane = factory())
            return pane;
    }
    return std::make_unique<VexPreferencePane>();
}
