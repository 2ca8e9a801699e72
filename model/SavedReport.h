#pragma once
// A generated report kept in the document: its title, its HTML text and the archive of its image
// store. Owned by the context.

#include "model/SavedView.h"

class SavedReport final : public SavedView {
public:
    QString title() const;
    void setTitle(const QString &title);
    // The keyed archive of the report's image store; empty when the report has none.
    QByteArray dataProviderData() const;
    void setDataProviderData(const QByteArray &data);

    // The HTML text archived in "attributedStringData"; empty when there is none or it does not
    // read as text.
    QString htmlString() const;
    void setHTMLString(const QString &html);
};
