#pragma once
// Base of the program's document-modal sheets. A subclass names an interface file (nibName) and
// fills a few hooks; the base builds the interface through the nib cache with the sheet as owner,
// takes its "contentView" and optional "bottomBarContentView" (found by object name in what the
// builder answered), and wraps them in a window of its own: a titled header (28 high) on top when
// titleForHeader() answers a title, the content, and a footer bar below holding the bottom bar.
// The window runs window-modal over a document window.
//
// Made through create<Subclass>(arguments…): the subclass's constructor stores its arguments, then
// create() loads the interface (nibDidLoad may use them) and builds the window. The opener may drop
// its reference right after openAsSheetModalForWindow(): an open sheet keeps itself alive until
// close(), and goes soon after, once the current event has been handled. Main thread only.

#include <QDialog>
#include <QObject>
#include <QPointer>
#include <QSize>
#include <QString>
#include <QWidget>

#include <memory>

class BaseSheet : public QObject, public std::enable_shared_from_this<BaseSheet> {
    Q_OBJECT
public:
    static constexpr int headerHeight = 28;

    template <typename Sheet, typename... Arguments>
    static std::shared_ptr<Sheet> create(Arguments &&...arguments)
    {
        auto sheet = std::make_shared<Sheet>(std::forward<Arguments>(arguments)...);
        sheet->init();
        return sheet;
    }

    ~BaseSheet() override;

    // Hooks, with the base's answers.
    virtual QString nibName() const;        // empty: no interface
    virtual void nibDidLoad();              // once, after the interface was built, before the window
    virtual QString titleForHeader() const; // already localised; a null string: no header
    virtual int headerStyle() const;        // 0; see BaseSheet_HeaderView
    virtual bool isResizable() const;       // false
    virtual QSize minSheetSize() const;     // 500 by 400
    virtual QSize maxSheetSize() const;     // 2000 by 2000
    virtual void sheetDidAppear();

    // Loads the interface and builds the window; each step does nothing once done.
    void init();
    void loadNib();
    void createSheet();

    // Shows the sheet window-modal over the window. False, showing nothing, when the sheet has no
    // window (its interface failed to build) or is open already.
    bool openAsSheetModalForWindow(QWidget *window);
    // Ends the sheet; Escape and the window's close button do the same. Subclasses that override
    // it finish their own work and then call the base. Only the first call after an opening counts.
    virtual void close();

    bool isOpen() const { return m_open; }
    QDialog *sheet() const { return m_sheet; }
    QWidget *contentView() const { return m_contentView; }
    QWidget *bottomBarContentView() const { return m_bottomBarContentView; }
    // A widget of the interface by object name; nullptr when there is none.
    template <typename T = QWidget> T *outlet(const QString &name) const
    {
        if (!m_topLevelObjectsFromNib)
            return nullptr;
        if (m_topLevelObjectsFromNib->objectName() == name)
            return qobject_cast<T *>(m_topLevelObjectsFromNib.data());
        if (m_sheet)
            if (T *found = m_sheet->findChild<T *>(name))
                return found;
        return m_topLevelObjectsFromNib->findChild<T *>(name);
    }

protected:
    BaseSheet();
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    QPointer<QDialog> m_sheet;
    QPointer<QWidget> m_topLevelObjectsFromNib; // what the builder answered; owned
    QPointer<QWidget> m_contentView;
    QPointer<QWidget> m_bottomBarContentView;
    std::shared_ptr<BaseSheet> m_self; // while open
    bool m_nibLoaded = false;
    bool m_open = false;
};

// The header of a sheet: the title-bar colour in a vertical gradient, an engraved bold title and
// a bottom edge by style: 0 a dark line above a white one, 1 a single dark line, others none.
class BaseSheet_HeaderView final : public QWidget {
    Q_OBJECT
public:
    explicit BaseSheet_HeaderView(QWidget *parent = nullptr);
    QString title() const { return m_title; }
    void setTitle(const QString &title) { m_title = title; }
    int headerStyle() const { return m_style; }
    void setHeaderStyle(int style) { m_style = style; }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QString m_title;
    int m_style = 0;
};

// The footer bar of a sheet: a translucent dark gradient with a shade under its top edge.
class BaseSheet_FooterView final : public QWidget {
    Q_OBJECT
public:
    explicit BaseSheet_FooterView(QWidget *parent = nullptr);

protected:
    void paintEvent(QPaintEvent *event) override;
};
