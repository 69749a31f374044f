/*
 * Builds and drives the preview window: the constructor lays out a toolbar over a splitter that
 * holds the side panel and a scroll area around the page canvas, then applies the template's zoom
 * and calls showPages. The shared page list pages_ feeds the canvas, thumbnails, outline, printing
 * and saving; page setup and opening a file replace it and call showPages again, which rebuilds
 * every view and goes to the first page. current_ holds the page shown: goToPage sets it from the
 * controls and syncWithScroll from scrolling, and updateNavigation mirrors it in the page box and
 * thumbnail list with their signals blocked, so neither path calls the other back. Failures from
 * printing, files and preparing arrive as Exception and end in a message box.
 */
#include "ReportPreviewDialog.h"

#include <QAction>
#include <QActionGroup>
#include <QComboBox>
#include <QFileDialog>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QListWidget>
#include <QMessageBox>
#include <QPageSetupDialog>
#include <QPainter>
#include <QPrintDialog>
#include <QPrinter>
#include <QScrollArea>
#include <QScrollBar>
#include <QSpinBox>
#include <QSplitter>
#include <QStyle>
#include <QTabWidget>
#include <QToolBar>
#include <QTreeWidget>
#include <QVBoxLayout>
#include <cmath>

#include "PageCanvas.h"
#include "PreparedReportFile.h"
#include "ReportPainter.h"
#include "SysUtils.h"
#include "TfrxReport.h"
#include "ThumbnailDelegate.h"

namespace {
// Ascending zoom factors, shown in the zoom box and stepped through by the zoom buttons; setZoom
// clamps any zoom to the first and last, 0.25 to 4.0.
const double kZoomSteps[] = {0.25, 0.5, 0.75, 1.0, 1.5, 2.0, 3.0, 4.0};
// At 14 dots per inch an A4 page (210 x 297 mm) comes to about 116 x 164 pixels, inside the 120 x
// 170 icon size set for the thumbnail list.
constexpr double kThumbnailDpi = 14;

// Paper of a page for the printer: the sheet in portrait and the orientation.
QPageLayout pageLayoutOf(const PreparedPage& page) {
    // A page wider than tall is landscape: a 297 x 210 page gives the portrait sheet 210 x 297
    // turned to landscape. A square page counts as portrait.
    const bool landscape = page.size.width() > page.size.height();
    const QSizeF sheet = landscape ? page.size.transposed() : page.size;
    // No margins: printPages paints with the full page on, so the page's own coordinates start at
    // the sheet's corner.
    return QPageLayout(QPageSize(sheet, QPageSize::Millimeter),
                       landscape ? QPageLayout::Landscape : QPageLayout::Portrait, QMarginsF());
}

// The paper-size number a template keeps for the sizes in common use; 256 for others.
int paperSizeNumber(const QPageSize& size) {
    switch (size.id()) {
    case QPageSize::Letter: return 1;
    case QPageSize::Legal: return 5;
    case QPageSize::A3: return 8;
    case QPageSize::A4: return 9;
    case QPageSize::A5: return 11;
    default: return 256;
    }
}
}  // namespace

ReportPreviewDialog::ReportPreviewDialog(TfrxReport* report, QWidget* parent)
    : QDialog(parent), report_(report), pages_(report->sharedPreparedPages()) {
    setObjectName(QStringLiteral("ReportPreview"));
    setWindowTitle(QStringLiteral("Visualizar"));
    // These flags give the dialog minimise and maximise buttons; with the maximised state set
    // next, the window opens filling the screen.
    setWindowFlags(Qt::Window | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                   Qt::WindowMinMaxButtonsHint | Qt::WindowCloseButtonHint);
    setModal(true);
    setWindowState(windowState() | Qt::WindowMaximized);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    auto* bar = new QToolBar(this);
    bar->setObjectName(QStringLiteral("previewToolBar"));
    layout->addWidget(bar);

    auto* splitter = new QSplitter(Qt::Horizontal, this);
    // The side panel goes in first, so it sits left of the page area; the stretch factor on index
    // 1 gives all extra width to the page area.
    splitter->addWidget(buildSidePanel());
    canvas_ = new PageCanvas;
    scrollArea_ = new QScrollArea;
    scrollArea_->setObjectName(QStringLiteral("pageArea"));
    scrollArea_->setWidget(canvas_);
    scrollArea_->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
    scrollArea_->setBackgroundRole(QPalette::Dark);
    splitter->addWidget(scrollArea_);
    splitter->setStretchFactor(1, 1);
    layout->addWidget(splitter, 1);
    // The toolbar is filled here, before setZoom and showPages below, because both use widgets it
    // creates: the zoom box, page number box, page count label and page setup action.
    buildToolBar(bar);

    // Scrolling by hand moves current_ to the page in view; the scroll that goToPage makes itself
    // is skipped through navigating_.
    connect(scrollArea_->verticalScrollBar(), &QScrollBar::valueChanged, this, [this] { syncWithScroll(); });
    // The template zoom may lie between steps (it is read in the range 0.1 to 10); setZoom clamps
    // it and adds it to the zoom box when it is no step.
    setZoom(report->reportTemplate().previewZoom);  // the zoom box shows it too
    showPages();
}

ReportPreviewDialog::~ReportPreviewDialog() = default;

// The object name lets the action be found by name; the tooltip repeats the text, and an empty key
// sequence leaves the action without a shortcut.
QAction* ReportPreviewDialog::addTool(QToolBar* bar, const char* name, const QString& text,
                                      const QKeySequence& key) {
    QAction* action = bar->addAction(text);
    action->setObjectName(QString::fromLatin1(name));
    action->setToolTip(text);
    if (!key.isEmpty()) action->setShortcut(key);
    return action;
}

void ReportPreviewDialog::buildToolBar(QToolBar* bar) {
    bar->setToolButtonStyle(Qt::ToolButtonTextOnly);
    connect(addTool(bar, "actionPrint", QStringLiteral("Imprimir"), QKeySequence::Print),
            &QAction::triggered, this, &ReportPreviewDialog::print);
    pageSetupAction_ = addTool(bar, "actionPageSetup", QStringLiteral("Configurar página"), {});
    connect(pageSetupAction_, &QAction::triggered, this, &ReportPreviewDialog::pageSetup);
    connect(addTool(bar, "actionOpen", QStringLiteral("Abrir"), QKeySequence::Open),
            &QAction::triggered, this, &ReportPreviewDialog::open);
    connect(addTool(bar, "actionSave", QStringLiteral("Salvar"), QKeySequence::Save),
            &QAction::triggered, this, &ReportPreviewDialog::save);
    bar->addSeparator();

    connect(addTool(bar, "actionZoomOut", QStringLiteral("Reduzir"), QKeySequence::ZoomOut),
            &QAction::triggered, this, [this] {
                // Goes to the largest step below the current zoom; the 1e-9 margin keeps a zoom
                // equal to a step from choosing itself. At 1.0 this picks 0.75, at 1.2 it picks
                // 1.0, and at 0.25 nothing is smaller, so the zoom stays.
                for (int i = static_cast<int>(std::size(kZoomSteps)) - 1; i >= 0; --i)
                    if (kZoomSteps[i] < zoom() - 1e-9) return setZoom(kZoomSteps[i]);
            });
    zoomBox_ = new QComboBox;
    zoomBox_->setObjectName(QStringLiteral("zoomBox"));
    // Each item shows a percentage and keeps the factor as data, e.g. 0.75 shows "75%"; setZoom
    // finds items by that data.
    for (double step : kZoomSteps) zoomBox_->addItem(QStringLiteral("%1%").arg(std::lround(step * 100)), step);
    bar->addWidget(zoomBox_);
    connect(zoomBox_, &QComboBox::activated, this,
            [this](int index) { setZoom(zoomBox_->itemData(index).toDouble()); });
    connect(addTool(bar, "actionZoomIn", QStringLiteral("Ampliar"), QKeySequence::ZoomIn),
            &QAction::triggered, this, [this] {
                // The smallest step above the current zoom: at 1.2 this is 1.5; at 4.0 no step is
                // larger and nothing changes.
                for (double step : kZoomSteps)
                    if (step > zoom() + 1e-9) return setZoom(step);
            });
    bar->addSeparator();

    auto* panels = new QActionGroup(this);
    // At most one of the two panel buttons is checked, and clicking the checked one unchecks it,
    // which makes showSidePanel hide the panel.
    panels->setExclusionPolicy(QActionGroup::ExclusionPolicy::ExclusiveOptional);
    thumbnailsAction_ = addTool(bar, "actionThumbnails", QStringLiteral("Miniaturas"), {});
    outlineAction_ = addTool(bar, "actionOutline", QStringLiteral("Estrutura"), {});
    for (QAction* action : {thumbnailsAction_, outlineAction_}) {
        action->setCheckable(true);
        panels->addAction(action);
    }
    connect(panels, &QActionGroup::triggered, this, [this] { showSidePanel(); });
    bar->addSeparator();

    connect(addTool(bar, "actionFirstPage", QStringLiteral("Primeira"), QKeySequence(Qt::CTRL | Qt::Key_Home)),
            &QAction::triggered, this, [this] { goToPage(0); });
    connect(addTool(bar, "actionPriorPage", QStringLiteral("Anterior"), {}),
            &QAction::triggered, this, [this] { goToPage(current_ - 1); });
    pageNumber_ = new QSpinBox;
    pageNumber_->setObjectName(QStringLiteral("pageNumber"));
    bar->addWidget(pageNumber_);
    pageCountLabel_ = new QLabel;
    pageCountLabel_->setObjectName(QStringLiteral("pageCount"));
    bar->addWidget(pageCountLabel_);
    // A value equal to the page already shown does nothing, so retyping the number does not scroll
    // back to that page's top.
    connect(pageNumber_, &QSpinBox::valueChanged, this, [this](int number) {
        if (number - 1 != current_) goToPage(number - 1);
    });
    connect(addTool(bar, "actionNextPage", QStringLiteral("Próxima"), {}),
            &QAction::triggered, this, [this] { goToPage(current_ + 1); });
    connect(addTool(bar, "actionLastPage", QStringLiteral("Última"), QKeySequence(Qt::CTRL | Qt::Key_End)),
            &QAction::triggered, this, [this] { goToPage(pageCount() - 1); });
    bar->addSeparator();
    QAction* fullScreen = addTool(bar, "actionFullScreen", QStringLiteral("Tela cheia"), QKeySequence::FullScreen);
    fullScreen->setCheckable(true);
    connect(fullScreen, &QAction::toggled, this, [this](bool on) {
        // Only the maximised and full-screen bits are swapped; the other window state bits are
        // kept.
        setWindowState(on ? (windowState() & ~Qt::WindowMaximized) | Qt::WindowFullScreen
                          : (windowState() & ~Qt::WindowFullScreen) | Qt::WindowMaximized);
    });
    bar->addSeparator();
    // The system has no report designer: the button is there and changes nothing.
    addTool(bar, "actionEdit", QStringLiteral("Editar"), {});
    bar->addSeparator();
    // Close accepts the dialog rather than rejecting it.
    connect(addTool(bar, "actionClose", QStringLiteral("Fechar"), {}),
            &QAction::triggered, this, &QDialog::accept);
}

QWidget* ReportPreviewDialog::buildSidePanel() {
    sidePanel_ = new QTabWidget;
    sidePanel_->setObjectName(QStringLiteral("sidePanel"));
    thumbnails_ = new QListWidget;
    thumbnails_->setObjectName(QStringLiteral("thumbnails"));
    thumbnails_->setViewMode(QListView::IconMode);
    thumbnails_->setFlow(QListView::TopToBottom);
    thumbnails_->setWrapping(false);
    thumbnails_->setMovement(QListView::Static);
    thumbnails_->setIconSize(QSize(120, 170));
    thumbnailDelegate_ = new ThumbnailDelegate(
        [this](int row) {
            // The renderer reads pages_ each time it runs, so after page setup or opening a file
            // it draws from the new pages; a row past the page count gives an empty image.
            return row < pageCount() ? ReportPainter::renderPage((*pages_)[row], kThumbnailDpi) : QImage();
        },
        thumbnails_);
    thumbnails_->setItemDelegate(thumbnailDelegate_);
    outline_ = new QTreeWidget;
    outline_->setObjectName(QStringLiteral("outline"));
    outline_->header()->hide();
    sidePanel_->addTab(thumbnails_, QStringLiteral("Miniaturas"));
    sidePanel_->addTab(outline_, QStringLiteral("Estrutura"));
    sidePanel_->hide();
    // A row of -1, as when the list is cleared in showPages, is ignored, and the current page's
    // own row does not scroll again.
    connect(thumbnails_, &QListWidget::currentRowChanged, this, [this](int row) {
        if (row >= 0 && row != current_) goToPage(row);
    });
    connect(outline_, &QTreeWidget::itemClicked, this, [this](QTreeWidgetItem* item) {
        // Each outline item carries its page index, stored in showPages.
        goToPage(item->data(0, Qt::UserRole).toInt());
    });
    return sidePanel_;
}

// Fills the page area, the thumbnails and the outline from pages_.
void ReportPreviewDialog::showPages() {
    // The canvas gets a plain pointer, so pages_ must own that list as long as the canvas shows
    // it; every place that replaces pages_ calls showPages right after.
    canvas_->setPages(pages_.get());
    thumbnails_->clear();
    thumbnailDelegate_->clear();
    outline_->clear();
    for (int i = 0; i < pageCount(); ++i) {
        // Rendered when first painted (ThumbnailDelegate); laid out from a blank of its size.
        thumbnails_->addItem(new QListWidgetItem(thumbnailDelegate_->Placeholder(ReportPainter::renderedSize((*pages_)[i], kThumbnailDpi)),
                                                 QString::number(i + 1)));
        auto* item = new QTreeWidgetItem(outline_, QStringList(QStringLiteral("Página %1").arg(i + 1)));
        item->setData(0, Qt::UserRole, i);
    }
    // With no pages the range is 0 to 0 and the box shows 0; otherwise it runs from 1 to the page
    // count.
    pageNumber_->setRange(pageCount() > 0 ? 1 : 0, pageCount());
    pageCountLabel_->setText(QStringLiteral(" de %1 ").arg(pageCount()));
    // After a file is opened report_ is null, and there is no report to prepare again on other
    // paper.
    pageSetupAction_->setEnabled(report_ != nullptr);
    // With no pages goToPage returns at once and current_ stays -1, so currentPage() reports that
    // no page is shown.
    current_ = -1;
    goToPage(0);
}

void ReportPreviewDialog::goToPage(int index) {
    if (pageCount() == 0) return;
    // E.g. with 4 pages, index -1 becomes 0 and index 10 becomes 3.
    current_ = std::clamp(index, 0, pageCount() - 1);
    // Near the end the scroll bar may stop short of the page's top, and syncWithScroll, called
    // from the value change, could then find another page under its probe point; the flag keeps
    // the page chosen here.
    navigating_ = true;
    scrollArea_->verticalScrollBar()->setValue(canvas_->pageRect(current_).top());
    navigating_ = false;
    updateNavigation();
}

void ReportPreviewDialog::syncWithScroll() {
    if (navigating_) return;
    // The page under a point one third down the viewport counts as shown: with scroll value 2000
    // and a 900-pixel viewport the probe lies at 2300. A negative result is ignored.
    const int page = canvas_->pageAt(scrollArea_->verticalScrollBar()->value() + scrollArea_->viewport()->height() / 3);
    if (page < 0 || page == current_) return;
    current_ = page;
    updateNavigation();
}

void ReportPreviewDialog::updateNavigation() {
    // Blocking the signals stops the page box and thumbnail list from calling goToPage back, which
    // would scroll to the page's top while the user scrolls.
    const QSignalBlocker blockNumber(pageNumber_);
    const QSignalBlocker blockThumbnails(thumbnails_);
    pageNumber_->setValue(current_ + 1);
    thumbnails_->setCurrentRow(current_);
}

double ReportPreviewDialog::zoom() const { return canvas_->zoom(); }

void ReportPreviewDialog::setZoom(double zoom) {
    zoom = std::clamp(zoom, kZoomSteps[0], kZoomSteps[std::size(kZoomSteps) - 1]);
    canvas_->setZoom(zoom);
    // findData compares exactly, so a zoom that is no step, such as 1.25 from the template, gets
    // its own item "125%" added at the end of the box.
    const int index = zoomBox_->findData(zoom);
    if (index >= 0) {
        zoomBox_->setCurrentIndex(index);
    } else {
        zoomBox_->addItem(QStringLiteral("%1%").arg(std::lround(zoom * 100)), zoom);
        zoomBox_->setCurrentIndex(zoomBox_->count() - 1);
    }
    // Page positions change with the zoom, so the view is scrolled to the current page's top
    // again.
    goToPage(current_);
}

void ReportPreviewDialog::showSidePanel() {
    // When both buttons are unchecked the current tab is left as it was and the panel is only
    // hidden.
    if (thumbnailsAction_->isChecked()) sidePanel_->setCurrentWidget(thumbnails_);
    else if (outlineAction_->isChecked()) sidePanel_->setCurrentWidget(outline_);
    sidePanel_->setVisible(thumbnailsAction_->isChecked() || outlineAction_->isChecked());
}

void ReportPreviewDialog::printPages(QPrinter& printer, int from, int to) const {
    // The range is cut to existing pages: 1 to 9 from the print dialog with 5 pages prints indexes
    // 0 to 4. An empty range returns before the printer is started.
    from = std::max(from, 0);
    to = std::min(to, pageCount() - 1);
    if (from > to) return;
    // Full page puts the painter's origin at the sheet's corner rather than the printable area's,
    // where paintPage expects the page's top-left corner.
    printer.setFullPage(true);
    // The first page's paper is set before the painter begins; each later page sets its own before
    // newPage, so every sheet takes its page's size and orientation.
    printer.setPageLayout(pageLayoutOf((*pages_)[from]));
    QPainter painter;
    if (!painter.begin(&printer)) throw Exception(QStringLiteral("The printer could not be started"));
    for (int i = from; i <= to; ++i) {
        if (i > from) {
            printer.setPageLayout(pageLayoutOf((*pages_)[i]));
            printer.newPage();
        }
        // paintPage scales by the device's resolution, so the high-resolution printer gets the
        // page at its true size.
        ReportPainter::paintPage(painter, (*pages_)[i]);
    }
    painter.end();
}

void ReportPreviewDialog::print() {
    if (pageCount() == 0) return;
    QPrinter printer(QPrinter::HighResolution);
    QPrintDialog dialog(&printer, this);
    dialog.setMinMax(1, pageCount());
    dialog.setOption(QAbstractPrintDialog::PrintCurrentPage, true);
    if (dialog.exec() != QDialog::Accepted) return;
    int from = 0, to = pageCount() - 1;
    if (printer.printRange() == QPrinter::PageRange) {
        // The dialog counts from 1 and printPages from 0; any range other than a page range or the
        // current page prints all pages.
        from = printer.fromPage() - 1;
        to = printer.toPage() - 1;
    } else if (printer.printRange() == QPrinter::CurrentPage) {
        from = to = current_;
    }
    try {
        printPages(printer, from, to);
    } catch (const Exception& e) {
        showError(e.Message());
    }
}

// Page setup changes the report's paper, orientation and margins and prepares
// the report anew on them.
void ReportPreviewDialog::pageSetup() {
    if (!report_) return;
    // A copy of the template's setup, so fields the dialog does not show, such as the name, are
    // kept.
    ReportPageSetup setup = report_->reportTemplate().page;
    QPrinter printer;
    printer.setPageLayout(QPageLayout(QPageSize(QSizeF(setup.paperWidth, setup.paperHeight), QPageSize::Millimeter),
                                      setup.landscape ? QPageLayout::Landscape : QPageLayout::Portrait,
                                      QMarginsF(setup.marginLeft, setup.marginTop, setup.marginRight, setup.marginBottom),
                                      QPageLayout::Millimeter));
    QPageSetupDialog dialog(&printer, this);
    if (dialog.exec() != QDialog::Accepted) return;
    const QPageLayout layout = printer.pageLayout();
    // The page size is given as the portrait sheet whatever the orientation, the form the template
    // keeps.
    const QSizeF sheet = layout.pageSize().size(QPageSize::Millimeter);
    const QMarginsF margins = layout.margins(QPageLayout::Millimeter);
    // E.g. A4 gives 9 and a size outside the short list gives 256.
    setup.paperSize = paperSizeNumber(layout.pageSize());
    setup.paperWidth = sheet.width();
    setup.paperHeight = sheet.height();
    setup.landscape = layout.orientation() == QPageLayout::Landscape;
    setup.marginLeft = margins.left();
    setup.marginTop = margins.top();
    setup.marginRight = margins.right();
    setup.marginBottom = margins.bottom();
    try {
        // pages_ is replaced only after preparing succeeds, so on an Exception the old list, still
        // owned by pages_, stays on show.
        report_->setPageSetup(setup);
        report_->PrepareReport(true);
        pages_ = report_->sharedPreparedPages();
        showPages();
    } catch (const Exception& e) {
        showError(e.Message());
    }
}

void ReportPreviewDialog::saveToFile(const QString& fileName) const {
    PreparedReportFile::save(*pages_, fileName);
}

void ReportPreviewDialog::openFile(const QString& fileName) {
    // The file is loaded into a new shared list; if loading throws, pages_ and report_ are left as
    // they were.
    pages_ = std::make_shared<const PreparedPages>(PreparedReportFile::load(fileName));
    report_ = nullptr;  // the pages no longer come from the report
    showPages();
}

void ReportPreviewDialog::open() {
    const QString fileName =
        QFileDialog::getOpenFileName(this, QStringLiteral("Abrir"), QString(), PreparedReportFile::fileFilter());
    // An empty name means the file dialog was cancelled.
    if (fileName.isEmpty()) return;
    try {
        openFile(fileName);
    } catch (const Exception& e) {
        showError(e.Message());
    }
}

void ReportPreviewDialog::save() {
    QString fileName =
        QFileDialog::getSaveFileName(this, QStringLiteral("Salvar"), QString(), PreparedReportFile::fileFilter());
    if (fileName.isEmpty()) return;
    // A name without a suffix gets ".qzr": "report" becomes "report.qzr", while "report.old" is
    // kept as typed.
    if (QFileInfo(fileName).suffix().isEmpty()) fileName += QStringLiteral(".qzr");
    try {
        saveToFile(fileName);
    } catch (const Exception& e) {
        showError(e.Message());
    }
}

void ReportPreviewDialog::showError(const QString& message) {
    QMessageBox::critical(this, QStringLiteral("Erro"), message);
}
