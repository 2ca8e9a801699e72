#pragma once
// The editor of one video medium: its standard information, the player of the stored film with its
// picture kept in proportion inside its area, and the shared sub views.

#include "editing/media/EditMediaPane.h"
#include "editing/media/EditMediaPlayer.h"

#include <QLabel>
#include <QPointer>
#include <QRect>
#include <QVideoWidget>

class QLabel;
class QVideoWidget;

class EditMediaVideoPane final : public EditMediaPane {
    Q_OBJECT
public:
    explicit EditMediaVideoPane(std::shared_ptr<FunctionPaneDescription> description);
    ~EditMediaVideoPane() override;

    static QString displayNameWithDescription(const FunctionPaneDescription &description);
    static QImage displayIconWithDescription(const FunctionPaneDescription &description);
    QString nibName() const override { return QStringLiteral("EditMediaVideoPane.nib"); }
    QString nameForSavingPreferences() const override { return QStringLiteral("EditMediaVideoPaneV3"); }

protected:
    QList<SubViewPlace> subViewPlaces() const override;
};

class EditMediaVideoPane_StandardInfo final : public EditMediaStandardInfo {
    Q_OBJECT
public:
    EditMediaVideoPane_StandardInfo() : EditMediaStandardInfo(80) {}
    static QString subViewDisplayName();
    QString nibName() const override { return QStringLiteral("EditMediaVideoPane_StandardInfo.nib"); }
};

class EditMediaVideoPane_Video final : public EditMediaPlayer {
    Q_OBJECT
public:
    EditMediaVideoPane_Video() = default;
    static QString subViewDisplayName();
    QString nibName() const override { return QStringLiteral("EditMediaVideoPane_Video.nib"); }
    QVariant defaultValueForKey(const QString &key) const override;

    // The film's natural size scaled proportionally into the area and centred; an empty rectangle
    // when either has no area.
    static QRect fittedMovieRect(const QSize &naturalSize, const QSize &area);
    // Places the picture in its area (also on every change of the area's size).
    void frameDidChange();
    QVideoWidget *movieView() const { return m_movieView; }
    QWidget *movieViewSuperView() const { return m_movieViewSuperView; }
    QLabel *placeholderView() const { return m_placeholder; }
    // The film's size as the player reports it; empty while unknown.
    QSize naturalSize() const;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    QByteArray storedBytes(BaseMedia *media) const override;
    QString storedSuffix(BaseMedia *media) const override;
    QString hintBaseName() const override { return QStringLiteral("video"); }
    void addPictureArea(QVBoxLayout *layout) override;
    void attachVideoOutput(QMediaPlayer *player) override;
    void movieDidLoad(bool opened) override;

private:
    QPointer<QWidget> m_movieViewSuperView;
    QPointer<QVideoWidget> m_movieView;
    QPointer<QLabel> m_placeholder;
};
