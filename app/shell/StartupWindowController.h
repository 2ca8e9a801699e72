#pragma once
// The start window: greets the user while no document is open with the program's name and
// version, a small animation, the recently opened documents and buttons to create, open or import
// a document, open the tutorial, read the quick-start guide, visit the product's and the support's web pages,
// or quit. The application controller owns the one instance; documents close the window when they start, and
// refused or cancelled opens show it again. The window is built at the first open and kept.

#include <QObject>
#include <QPointer>
#include <QStringList>
#include <QWidget>

class MyDocumentController;
class QPushButton;
class QTableWidget;
class QWidget;

class StartupWindowController final : public QObject {
    Q_OBJECT
public:
    explicit StartupWindowController(MyDocumentController *documentController);
    ~StartupWindowController() override;

    // Lists the recent documents (leaving out those in a Trash), centres the window and raises it.
    void open(const QObject *sender);
    // Harmless while the window is not shown.
    void close(const QObject *sender);
    bool isOpen() const;

    // nullptr until the first open.
    QWidget *window() const { return m_window; }
    QTableWidget *recentDocumentsTableView() const { return m_recentDocumentsTableView; }
    const QStringList &recentDocuments() const { return m_recentDocuments; }

    // Actions.
    // Opens the selected row's file through the open road; nothing without a selection or when the
    // file is gone.
    void openSelectedRecentDocument();
    void newDocument();
    void openDialog();
    void openGedComDialog();
    // Opens the shared tutorial window at its index page.
    void showTutorial();
    void openGuide();
    void visitARB();
    void visitSupport();
    void quit();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void loadNib();
    void reloadTable();

    MyDocumentController *m_documentController;
    QPointer<QWidget> m_window;
    QTableWidget *m_recentDocumentsTableView = nullptr;
    QStringList m_recentDocuments;
};
