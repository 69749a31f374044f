// The preview window of a prepared report: modal and maximised, with print, page
// setup, open and save of prepared reports, zoom, full screen, page navigation,
// an edit button that changes nothing (there is no report designer),
// and a side panel with page thumbnails and an outline of the pages.
#pragma once

#include <QDialog>
#include <memory>

#include "PreparedPage.h"

class PageCanvas;
class QAction;
class QActionGroup;
class QComboBox;
class QLabel;
class QListWidget;
class QPrinter;
class QScrollArea;
class QSpinBox;
class QTabWidget;
class QToolBar;
class QTreeWidget;
class TfrxReport;

class ReportPreviewDialog : public QDialog {
    Q_OBJECT

public:
    // Shows the report's prepared pages; the report also serves page setup, which
    // prepares it anew on other paper. Null `report` is not allowed.
    explicit ReportPreviewDialog(TfrxReport* report, QWidget* parent = nullptr);
    ~ReportPreviewDialog() override;

    const PreparedPages& pages() const { return *pages_; }
    int pageCount() const { return static_cast<int>(pages_->size()); }
    int currentPage() const { return current_; }  // counted from 0
    void goToPage(int index);
    double zoom() const;
    void setZoom(double zoom);

    // Prints pages `from` to `to` (counted from 0), one sheet per page at its true
    // size. Raises Exception when the printer cannot be started.
    void printPages(QPrinter& printer, int from, int to) const;
    // Both raise Exception; opening replaces the pages shown.
    void saveToFile(const QString& fileName) const;
    void openFile(const QString& fileName);

public slots:
    void print();
    void pageSetup();
    void open();
    void save();

private:
    void buildToolBar(QToolBar* bar);
    QWidget* buildSidePanel();
    QAction* addTool(QToolBar* bar, const char* name, const QString& text, const QKeySequence& key);
    void showPages();
    void updateNavigation();
    void syncWithScroll();
    void showSidePanel();
    void showError(const QString& message);

    TfrxReport* report_;  // null once a file replaced the report's pages
    // Shared with the report that prepared them: a long report is not copied to be shown.
    std::shared_ptr<const PreparedPages> pages_;
    int current_ = 0;
    bool navigating_ = false;

    PageCanvas* canvas_ = nullptr;
    QScrollArea* scrollArea_ = nullptr;
    QTabWidget* sidePanel_ = nullptr;
    QListWidget* thumbnails_ = nullptr;
    class ThumbnailDelegate* thumbnailDelegate_ = nullptr;
    QTreeWidget* outline_ = nullptr;
    QSpinBox* pageNumber_ = nullptr;
    QLabel* pageCountLabel_ = nullptr;
    QComboBox* zoomBox_ = nullptr;
    QAction* pageSetupAction_ = nullptr;
    QAction* thumbnailsAction_ = nullptr;
    QAction* outlineAction_ = nullptr;
};
