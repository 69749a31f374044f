// The preview window: modal and maximised, its tools, navigation, zoom, side
// panel, save and open, and the dialogs it opens. Each modal window is answered
// from a single-shot timer, which closes it whatever the checks found.
#include <gtest/gtest.h>

#include <QAbstractPrintDialog>
#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QLabel>
#include <QListWidget>
#include <QPageSetupDialog>
#include <QRadioButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QSpinBox>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTimer>
#include <QTreeWidget>
#include <functional>

#include "MonthReportFixture.h"
#include "PageCanvas.h"
#include "PreparedReportFile.h"
#include "ReportPreviewDialog.h"

namespace {

// Runs `check` on the modal window that is open when the event loop next runs,
// then closes that window unless the check answered it.
void whenModal(std::function<void(QWidget*)> check) {
    // A zero timer fires once the modal window's own event loop runs, while the call that opened
    // it is still blocked.
    QTimer::singleShot(0, [check = std::move(check)] {
        QWidget* modal = QApplication::activeModalWidget();
        // Closes the window when the lambda ends, also when an ASSERT returns early, so the modal
        // loop always ends and the test cannot hang.
        struct Closer {
            QWidget* widget;
            ~Closer() {
                // A window that is no longer visible was already accepted or closed by the check
                // and is left alone.
                if (!widget || !widget->isVisible()) return;  // answered by the check
                // Dialogs are rejected so their exec returns as cancelled; other windows are just
                // closed.
                if (auto* dialog = qobject_cast<QDialog*>(widget)) dialog->reject();
                else if (widget) widget->close();
            }
        } closer{modal};
        ASSERT_NE(modal, nullptr);
        check(modal);
    });
}

QAction* action(QWidget* preview, const char* name) {
    QAction* found = preview->findChild<QAction*>(QString::fromLatin1(name));
    EXPECT_NE(found, nullptr) << name;
    return found;
}

using ReportPreview = MonthReportFixture;

// 150 rows give three pages. ShowReport blocks in the preview's event loop until the close action
// hides the window; `seen` proves the check ran while it was open.
TEST_F(ReportPreview, ShowReportOpensAModalMaximisedPreviewWithItsTools) {
    setNumberedRows(150);
    bool seen = false;
    whenModal([&](QWidget* modal) {
        auto* preview = qobject_cast<ReportPreviewDialog*>(modal);
        ASSERT_NE(preview, nullptr);
        seen = true;
        EXPECT_TRUE(preview->isModal());
        EXPECT_TRUE(preview->windowState() & Qt::WindowMaximized);
        for (const char* name : {"actionPrint", "actionPageSetup", "actionOpen", "actionSave", "actionZoomIn",
                                 "actionZoomOut", "actionThumbnails", "actionOutline", "actionFirstPage",
                                 "actionPriorPage", "actionNextPage", "actionLastPage", "actionFullScreen",
                                 "actionEdit", "actionClose"})
            EXPECT_TRUE(action(preview, name) && action(preview, name)->isEnabled()) << name;
        // No export action exists at all, not even a disabled one.
        EXPECT_EQ(preview->findChild<QAction*>(QStringLiteral("actionExport")), nullptr);
        // Edit is offered and changes nothing: no designer opens, the pages stay.
        action(preview, "actionEdit")->trigger();
        EXPECT_EQ(QApplication::activeModalWidget(), preview);
        EXPECT_EQ(preview->pages(), report.preparedPages());
        // The report's own pages, not a copy of them: a long report is held once.
        EXPECT_EQ(&preview->pages(), &report.preparedPages());
        EXPECT_EQ(preview->zoom(), 1.0);
        EXPECT_EQ(preview->findChild<QComboBox*>(QStringLiteral("zoomBox"))->currentText(), QStringLiteral("100%"));
        EXPECT_EQ(preview->pageCount(), 3);
        EXPECT_EQ(preview->pages(), report.preparedPages());
        EXPECT_EQ(preview->findChild<QLabel*>(QStringLiteral("pageCount"))->text().trimmed(), QStringLiteral("de 3"));
        EXPECT_EQ(preview->findChild<QListWidget*>(QStringLiteral("thumbnails"))->count(), 3);
        EXPECT_EQ(preview->findChild<QTreeWidget*>(QStringLiteral("outline"))->topLevelItemCount(), 3);
        action(preview, "actionClose")->trigger();
        EXPECT_FALSE(preview->isVisible());
    });
    report.ShowReport(true);
    EXPECT_TRUE(seen);
    EXPECT_EQ(report.preparedPages().size(), 3u);
}

TEST_F(ReportPreview, NavigatesZoomsAndShowsTheSidePanel) {
    setNumberedRows(150);
    prepare();
    ReportPreviewDialog preview(&report);
    preview.resize(800, 600);
    auto* pageNumber = preview.findChild<QSpinBox*>(QStringLiteral("pageNumber"));
    EXPECT_EQ(preview.currentPage(), 0);
    EXPECT_EQ(pageNumber->value(), 1);

    struct Step {
        const char* action;
        int page;
    };
    // Next on the last page and Prior on the first page leave the page unchanged, so navigation
    // stops at both ends.
    const Step steps[] = {{"actionNextPage", 1}, {"actionNextPage", 2}, {"actionNextPage", 2},
                          {"actionPriorPage", 1}, {"actionFirstPage", 0}, {"actionPriorPage", 0},
                          {"actionLastPage", 2}};
    for (const Step& step : steps) {
        action(&preview, step.action)->trigger();
        EXPECT_EQ(preview.currentPage(), step.page) << step.action;
        EXPECT_EQ(pageNumber->value(), step.page + 1) << step.action;
    }
    // The spin box counts pages from 1, while currentPage counts from 0.
    pageNumber->setValue(2);
    EXPECT_EQ(preview.currentPage(), 1);
    preview.findChild<QListWidget*>(QStringLiteral("thumbnails"))->setCurrentRow(0);
    EXPECT_EQ(preview.currentPage(), 0);

    action(&preview, "actionZoomIn")->trigger();
    // Zooming in from 1.0 gives 1.5. Zooming out twice then gives 1.0 and 0.75.
    EXPECT_EQ(preview.zoom(), 1.5);
    action(&preview, "actionZoomOut")->trigger();
    action(&preview, "actionZoomOut")->trigger();
    EXPECT_EQ(preview.zoom(), 0.75);
    preview.setZoom(100);
    // A zoom beyond the largest level is held at 4.0.
    EXPECT_EQ(preview.zoom(), 4.0);

    auto* panel = preview.findChild<QTabWidget*>(QStringLiteral("sidePanel"));
    preview.show();
    EXPECT_FALSE(panel->isVisible());
    action(&preview, "actionThumbnails")->trigger();
    EXPECT_TRUE(panel->isVisible());
    EXPECT_EQ(panel->currentWidget()->objectName(), QStringLiteral("thumbnails"));
    // The thumbnail and outline actions share one panel. Choosing outline switches its tab and
    // unchecks thumbnails, and triggering outline again hides the panel.
    action(&preview, "actionOutline")->trigger();
    EXPECT_EQ(panel->currentWidget()->objectName(), QStringLiteral("outline"));
    EXPECT_FALSE(action(&preview, "actionThumbnails")->isChecked());
    action(&preview, "actionOutline")->trigger();
    EXPECT_FALSE(panel->isVisible());

    // Scrolling by hand follows with the page number.
    preview.setZoom(1.0);
    auto* area = preview.findChild<QScrollArea*>(QStringLiteral("pageArea"));
    auto* canvas = qobject_cast<PageCanvas*>(area->widget());
    ASSERT_NE(canvas, nullptr);
    EXPECT_EQ(canvas->pageAt(0), 0);
    EXPECT_EQ(canvas->pageAt(canvas->pageRect(1).top()), 1);
    // A point below the last page still maps to the last page.
    EXPECT_EQ(canvas->pageAt(canvas->height() + 100), 2);
    // Moving the scroll bar alone updates the current page and the spin box.
    area->verticalScrollBar()->setValue(canvas->pageRect(1).top());
    EXPECT_EQ(preview.currentPage(), 1);
    EXPECT_EQ(pageNumber->value(), 2);
    area->verticalScrollBar()->setValue(0);
    EXPECT_EQ(preview.currentPage(), 0);
}

TEST_F(ReportPreview, FullScreenIsSwitchedOnAndBackToMaximised) {
    setNumberedRows(2);
    prepare();
    ReportPreviewDialog preview(&report);
    preview.show();
    QAction* fullScreen = action(&preview, "actionFullScreen");
    ASSERT_NE(fullScreen, nullptr);
    EXPECT_TRUE(fullScreen->isCheckable());
    // Each trigger flips between full screen and maximised; it never leaves a plain normal window.
    for (bool on : {true, false, true, false}) {
        fullScreen->trigger();
        EXPECT_EQ(fullScreen->isChecked(), on);
        EXPECT_EQ(bool(preview.windowState() & Qt::WindowFullScreen), on);
        EXPECT_EQ(bool(preview.windowState() & Qt::WindowMaximized), !on);
    }
}

TEST_F(ReportPreview, SavesAndOpensPreparedReports) {
    setNumberedRows(80);
    prepare();
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString file = dir.filePath(QStringLiteral("saved.qzr"));
    {
        ReportPreviewDialog preview(&report);
        preview.saveToFile(file);
    }
    setNumberedRows(1);
    prepare();
    ReportPreviewDialog preview(&report);
    EXPECT_EQ(preview.pageCount(), 1);
    // Opening replaces the one freshly prepared page with the two pages from the file.
    preview.openFile(file);
    EXPECT_EQ(preview.pageCount(), 2);
    EXPECT_EQ(preview.pages(), PreparedReportFile::load(file));
    EXPECT_EQ(preview.findChild<QListWidget*>(QStringLiteral("thumbnails"))->count(), 2);
    // Pages from a file cannot be prepared anew on other paper.
    EXPECT_FALSE(action(&preview, "actionPageSetup")->isEnabled());
    // A file that is not a prepared report leaves the pages shown.
    QFile bad(dir.filePath(QStringLiteral("bad.qzr")));
    ASSERT_TRUE(bad.open(QIODevice::WriteOnly));
    bad.write("{\"format\": \"something else\"}");
    bad.close();
    // The failed open throws and leaves the pages that were shown before.
    EXPECT_THROW(preview.openFile(bad.fileName()), Exception);
    EXPECT_EQ(preview.pageCount(), 2);
}

TEST_F(ReportPreview, PrintAndPageSetupOpenTheirDialogsAndCancelChangesNothing) {
    setNumberedRows(10);
    prepare();
    ReportPreviewDialog preview(&report);
    const PreparedPages before = preview.pages();
    bool printDialog = false, setupDialog = false;
    // Each whenModal is queued just before the call that opens its dialog. Its timer fires inside
    // that dialog's loop, and the closer cancels it.
    whenModal([&](QWidget* modal) { printDialog = qobject_cast<QAbstractPrintDialog*>(modal) != nullptr; });
    preview.print();
    whenModal([&](QWidget* modal) { setupDialog = qobject_cast<QPageSetupDialog*>(modal) != nullptr; });
    preview.pageSetup();
    EXPECT_TRUE(printDialog);
    EXPECT_TRUE(setupDialog);
    EXPECT_EQ(preview.pages(), before);
}

// Traced for landscape A4: 210 − 20 = 190 mm, and 190 − 21 = 169 mm. 169 / 3.70 = 45.7, so 45 rows
// fit, and 100 rows give 45 + 45 + 10 = three pages.
TEST_F(ReportPreview, PageSetupPreparesTheReportOnTheChosenPaper) {
    setNumberedRows(100);
    prepare();
    ASSERT_EQ(report.preparedPages().size(), 2u);
    ReportPreviewDialog preview(&report);
    whenModal([](QWidget* modal) {
        ASSERT_NE(qobject_cast<QPageSetupDialog*>(modal), nullptr);
        auto* landscape = modal->findChild<QRadioButton*>(QStringLiteral("landscape"));
        ASSERT_NE(landscape, nullptr);
        landscape->click();
        qobject_cast<QDialog*>(modal)->accept();
    });
    preview.pageSetup();
    EXPECT_TRUE(report.reportTemplate().page.landscape);
    // 45 rows fit on a landscape A4 sheet.
    ASSERT_EQ(preview.pages().size(), 3u);
    // After page setup the report is prepared again, and the preview shows the new pages.
    EXPECT_EQ(preview.pages(), report.preparedPages());
    EXPECT_EQ(preview.pages().at(0).size, QSizeF(297, 210));
    EXPECT_EQ(preview.findChild<QListWidget*>(QStringLiteral("thumbnails"))->count(), 3);
}

}  // namespace
