#pragma once
// A web-link medium: the address as the user typed it (it may lack a scheme). It has no bytes, no
// file name and is never written out. Owned by the context.

#include "model/BaseMedia.h"

class MediaURL final : public BaseMedia {
public:
    QString url() const;
    void setUrl(const QString &url);

    // "MediaAddURLIcon.png".
    QImage icon() const override;
    QImage objectIcon() const override;
    QString objectDescription() const override;
    std::shared_ptr<FunctionPaneDescription> objectEditFunctionPaneDescription() const override;
    bool isEmpty() const override;
};
