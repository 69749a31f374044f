/*
 * Checks TListView against one row layout, CompanyRow, with rows 44 pixels high. It covers named
 * row values, the range of ItemIndex, hit testing of clicks against the row's objects, painting
 * (pressed button, selection highlight, clipping, colours), the search filter,
 * BeginUpdate/EndUpdate brackets, scrolling a selected row into view, and exceptions in the click
 * handler. The fixture shows a 720 by 300 list and records each OnItemClickEx call together with
 * the ItemIndex at that moment. At turns a position among the shown rows into viewport pixels,
 * taking the scroll offset into account, so tests can aim at objects by their layout coordinates.
 */
#include <QApplication>
#include <QImage>
#include <QLineEdit>
#include <QPaintEvent>
#include <QScrollBar>
#include <QTest>
#include <gtest/gtest.h>
#include <optional>

#include "EArgumentOutOfRangeException.h"
#include "TListView.h"
#include "UiTestSupport.h"

namespace {

// Builds one text object: its box is w by h, placed at offset (x, y) inside the row.
TTextObjectAppearance Text(const QString& name, TTextAlign align, TAlphaColor color, double w, double h, double x,
                           double y) {
    TTextObjectAppearance t;
    t.Name = name;
    t.TextAlign = align;
    t.TextColor = color;
    t.Width = w;
    t.Height = h;
    t.PlaceOffsetX = x;
    t.PlaceOffsetY = y;
    return t;
}

// The company row: texts at fixed places and a button against the right edge.
TItemAppearance CompanyRow() {
    // 44 must match the row height that At, the visibility checks and the pixel tests assume.
    TItemAppearance a;
    a.ItemHeight = 44;
    a.Add(Text("Text1", TTextAlign::Leading, 0xFF0000FF, 391, 19, 96, 0));
    a.Add(Text("Text2", TTextAlign::Leading, 0xFF6A5ACD, 151, 20, 96, 19));
    // Texts 3 and 4 sit in the 90-wide column at x 0, so x 90 to 96 is an empty gap before Text1
    // and Text2.
    a.Add(Text("Text3", TTextAlign::Trailing, 0, 90, 20, 0, 0));
    a.Add(Text("Text4", TTextAlign::Trailing, 0, 90, 19, 0, 19));
    TTextButtonObjectAppearance button;
    button.Name = "TextButton5";
    button.Text = "Download";
    button.WordWrap = true;
    button.Width = 74;
    button.Height = 28;
    // Trailing with PlaceOffsetX -6 puts the 74-wide button at RowWidth-80 up to RowWidth-6, and y
    // 9 to 37.
    button.Align = TListItemAlign::Trailing;
    button.PlaceOffsetX = -6;
    button.PlaceOffsetY = 9;
    a.Add(button);
    a.Add(Text("Text6", TTextAlign::Center, 0xFFFF6347, 168, 21, 247, 19));
    a.Add(Text("Text7", TTextAlign::Center, 0, 97, 25, 422, 16));
    return a;
}

struct Click {
    int item;
    QPointF local;
    std::optional<QString> object;  // nullopt: no object reported
    // The row ItemIndex held when the handler ran, to show that the press had already selected it.
    int selectedDuringEvent;
};

class ListViewTest : public ::testing::Test {
protected:
    void SetUp() override {
        list.resize(720, 300);
        list.setItemAppearance(CompanyRow());
        // Every click is recorded, and the handler also checks that the list itself is the sender.
        list.OnItemClickEx = [this](QObject* sender, int index, const QPointF& local, const TListItemDrawable* object) {
            EXPECT_EQ(sender, &list);
            clicks.push_back({index, local, object ? std::optional<QString>(object->Name) : std::nullopt,
                              list.ItemIndex()});
        };
        list.show();
        // Mouse events and grabs need a laid-out, exposed viewport.
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&list));
    }

    void AddCompanies(const QStringList& names) {
        for (const QString& name : names) {
            TListViewItem* item = list.Items().Add();
            item->setData("Text1", name);
            item->setData("Text2", "CNPJ of " + name);
            item->setData("Text3", "Empresa: ");
            item->setData("Text4", "CNPJ: ");
        }
    }

    // A point in the viewport given by a row's position among the shown rows
    // and a place inside that row.
    QPoint At(int shownRow, QPointF inRow) const {
        // For example, shown row 2 at y 28 with the scroll bar at 0 gives viewport y 2*44+28 =
        // 116.
        return QPoint(qRound(inRow.x()), shownRow * 44 + qRound(inRow.y()) - list.verticalScrollBar()->value());
    }
    double RowWidth() const { return list.viewport()->width(); }
    // The button's centre: 37 is half its width of 74 and 14 is half its height of 28.
    QPointF ButtonCentre() const { return QPointF(RowWidth() - 6 - 37, 9 + 14); }

    void ClickAt(QPoint p) { QTest::mouseClick(list.viewport(), Qt::LeftButton, Qt::NoModifier, p); }

    TListView list;
    std::vector<Click> clicks;
};

TEST_F(ListViewTest, RowsHoldNamedValues) {
    TListViewItem* first = list.Items().Add();
    TListViewItem* second = list.Items().Add();
    EXPECT_EQ(list.Items().Count(), 2);
    EXPECT_EQ(first->Index(), 0);
    EXPECT_EQ(second->Index(), 1);
    EXPECT_EQ(&list.Items()[1], second);

    first->setData("Text1", "ACME");
    first->setData("Text6", "1 XML");
    first->setData("Text1", "ACME LTDA");
    EXPECT_EQ(first->Data("Text1"), "ACME LTDA");
    EXPECT_EQ(first->Data("Text6"), "1 XML");
    // A name that was never set reads as empty, in this row and in any other.
    EXPECT_EQ(first->Data("Text7"), "");  // never set
    EXPECT_EQ(second->Data("Text1"), "");

    EXPECT_THROW(list.Items()[2], EArgumentOutOfRangeException);
    EXPECT_THROW(list.Items()[-1], EArgumentOutOfRangeException);

    list.setItemIndex(1);
    // Clear also drops the selection to -1, even though row 1 was selected.
    list.Items().Clear();
    EXPECT_EQ(list.Items().Count(), 0);
    EXPECT_EQ(list.ItemIndex(), -1);
    EXPECT_THROW(list.Items()[0], EArgumentOutOfRangeException);
}

TEST_F(ListViewTest, ItemIndexOutsideTheRowsSelectsNone) {
    struct Case {
        int rows;
        int set;
        int expected;
    };
    // ItemIndex starts at 0 in every case, so a result of -1 shows that the new value was
    // rejected: 3 in 3 rows, any negative value, and 0 in an empty list.
    for (const Case c : {Case{3, 1, 1}, Case{3, 2, 2}, Case{3, 3, -1}, Case{3, -5, -1}, Case{3, -1, -1},
                         Case{0, 0, -1}}) {
        list.Items().Clear();
        for (int i = 0; i < c.rows; ++i) list.Items().Add();
        list.setItemIndex(0);
        list.setItemIndex(c.set);
        EXPECT_EQ(list.ItemIndex(), c.expected) << c.rows << " rows, set " << c.set;
    }
}

// Three rows; each case clicks one point and checks the reported object or nullopt. The misses lie
// between the boxes: x 93 is in the 90 to 96 gap, (505, 5) is right of Text1's end at 487 and
// above Text7's top at 16, y 42 is below every text, and RowWidth-83 and RowWidth-3 lie just
// outside the button's 80-to-6 span.
TEST_F(ListViewTest, ClickReportsTheObjectUnderIt) {
    AddCompanies({"ALPHA", "BETA", "GAMMA"});
    struct Case {
        const char* what;
        int row;
        QPointF inRow;
        std::optional<QString> object;
    };
    const std::vector<Case> cases = {
        {"button at the trailing edge", 1, ButtonCentre(), QString("TextButton5")},
        {"button's top-left corner area", 2, QPointF(RowWidth() - 80 + 2, 9 + 2), QString("TextButton5")},
        {"trade name", 0, QPointF(120, 8), QString("Text1")},
        {"CNPJ", 2, QPointF(120, 28), QString("Text2")},
        {"caption before the name", 1, QPointF(40, 8), QString("Text3")},
        {"count text", 0, QPointF(330, 30), QString("Text6")},
        {"details text", 2, QPointF(460, 30), QString("Text7")},
        {"gap between caption and name", 0, QPointF(93, 5), std::nullopt},
        {"right of the name, above the details", 1, QPointF(505, 5), std::nullopt},
        {"below the captions", 0, QPointF(10, 42), std::nullopt},
        {"just left of the button", 0, QPointF(RowWidth() - 83, 20), std::nullopt},
        {"just right of the button", 0, QPointF(RowWidth() - 3, 20), std::nullopt},
    };
    for (const Case& c : cases) {
        clicks.clear();
        // The selection is cleared first, so that selecting c.row proves the click did it.
        list.setItemIndex(-1);
        ClickAt(At(c.row, c.inRow));
        ASSERT_EQ(clicks.size(), 1u) << c.what;
        EXPECT_EQ(clicks[0].item, c.row) << c.what;
        EXPECT_EQ(clicks[0].object, c.object) << c.what;
        // At rounds to whole pixels, so the local position may be off by up to one pixel.
        EXPECT_NEAR(clicks[0].local.x(), c.inRow.x(), 1.0) << c.what;
        EXPECT_NEAR(clicks[0].local.y(), c.inRow.y(), 1.0) << c.what;
        // The press made the row the selected row before the event came.
        EXPECT_EQ(clicks[0].selectedDuringEvent, c.row) << c.what;
        EXPECT_EQ(list.ItemIndex(), c.row) << c.what;
    }
}

TEST_F(ListViewTest, ReportedObjectKnowsItsPlace) {
    AddCompanies({"ALPHA"});
    QRectF rect;
    list.OnItemClickEx = [&](QObject*, int, const QPointF&, const TListItemDrawable* object) {
        ASSERT_NE(object, nullptr);
        rect = object->LocalRect;
    };
    ClickAt(At(0, ButtonCentre()));
    // The rectangle is in row coordinates: RowWidth-80 = RowWidth-6-74.
    EXPECT_EQ(rect, QRectF(RowWidth() - 80, 9, 74, 28));
}

TEST_F(ListViewTest, PressAndReleaseMustMeetOnTheSameRowAndObject) {
    AddCompanies({"ALPHA", "BETA"});
    QWidget* vp = list.viewport();

    // Off the button but still on the row: a click on the row, no object.
    QTest::mousePress(vp, Qt::LeftButton, Qt::NoModifier, At(0, ButtonCentre()));
    // The release is on Text1 rather than the button, so the click counts for the row with no
    // object.
    QTest::mouseRelease(vp, Qt::LeftButton, Qt::NoModifier, At(0, QPointF(120, 8)));
    ASSERT_EQ(clicks.size(), 1u);
    EXPECT_EQ(clicks[0].item, 0);
    EXPECT_EQ(clicks[0].object, std::nullopt);

    // Released on another row: no click at all, the press still selected.
    clicks.clear();
    QTest::mousePress(vp, Qt::LeftButton, Qt::NoModifier, At(1, ButtonCentre()));
    QTest::mouseRelease(vp, Qt::LeftButton, Qt::NoModifier, At(0, ButtonCentre()));
    EXPECT_TRUE(clicks.empty());
    EXPECT_EQ(list.ItemIndex(), 1);

    // Below the last row: nothing happens.
    list.setItemIndex(0);
    // Shown row 3 is past the two rows: y 3*44+8 = 140 falls in the empty area.
    ClickAt(At(3, QPointF(120, 8)));
    EXPECT_TRUE(clicks.empty());
    EXPECT_EQ(list.ItemIndex(), 0);
}

TEST_F(ListViewTest, ButtonShowsItsPressedState) {
    AddCompanies({"ALPHA"});
    // With the selection highlight off, only the button's own state can change its pixels.
    list.setShowSelection(false);
    const QRect button = QRectF(RowWidth() - 80, 9, 74, 28).toRect();
    const QImage idle = list.viewport()->grab(button).toImage();
    QTest::mousePress(list.viewport(), Qt::LeftButton, Qt::NoModifier, At(0, ButtonCentre()));
    const QImage pressed = list.viewport()->grab(button).toImage();
    QTest::mouseRelease(list.viewport(), Qt::LeftButton, Qt::NoModifier, At(0, ButtonCentre()));
    const QImage released = list.viewport()->grab(button).toImage();
    EXPECT_NE(idle, pressed);
    EXPECT_EQ(idle, released);
}

TEST_F(ListViewTest, SelectedRowIsHighlightedOnlyWhenAsked) {
    AddCompanies({"ALPHA", "BETA"});
    const QColor background = list.viewport()->palette().color(QPalette::Base);
    // (93, 5) is in the gap between caption and name, where nothing is drawn, so only the
    // highlight can change its colour.
    const QPoint emptySpot = At(1, QPointF(93, 5));
    for (bool show : {true, false}) {
        list.setShowSelection(show);
        list.setItemIndex(1);
        const QImage image = list.viewport()->grab().toImage();
        EXPECT_EQ(image.pixelColor(emptySpot) != background, show) << show;
        EXPECT_EQ(image.pixelColor(At(0, QPointF(93, 5))), background) << show;
        EXPECT_EQ(list.ItemIndex(), 1);
    }
}

TEST_F(ListViewTest, TextsAreClippedToTheirBoxes) {
    // The 200-character name must draw inside its box at 96 to 487 and never spill toward the
    // button.
    AddCompanies({QString(200, QLatin1Char('W'))});
    list.Items()[0].setData("Text2", QString(200, QLatin1Char('M')));
    const QImage image = list.viewport()->grab().toImage();
    const QColor background = list.viewport()->palette().color(QPalette::Base);
    bool drawnInside = false;
    for (int y = 0; y < 19; ++y) {
        for (int x = 96; x < 487; ++x) drawnInside |= image.pixelColor(x, y) != background;
        // Between the end of the name's box and the button nothing is drawn
        // above the details text.
        for (int x = 488; x < RowWidth() - 81; ++x)
            ASSERT_EQ(image.pixelColor(x, y), background) << x << "," << y;
    }
    EXPECT_TRUE(drawnInside);
    // Text2's box ends at 96+151 = 247, where the empty Text6 box starts, and Text6 reaches
    // 247+168 = 415.
    for (int y = 19; y < 39; ++y)  // the CNPJ's box ends where the count text's begins
        for (int x = 247; x < 415; ++x) ASSERT_EQ(image.pixelColor(x, y), background) << x << "," << y;
}

// A name of a million characters from the server is painted as its first
// part with an ellipsis, just like a name cut to a few hundred characters.
TEST_F(ListViewTest, VeryLongTextShowsItsBeginningWithAnEllipsis) {
    AddCompanies({QString(1000000, QLatin1Char('W')), QString(1000, QLatin1Char('W'))});
    const QImage image = list.viewport()->grab().toImage();
    const int rowHeight = 44;
    // 19 is Text1's height, and row 1 starts at y 44; the two cut names must look identical.
    EXPECT_EQ(image.copy(0, 0, RowWidth(), 19), image.copy(0, rowHeight, RowWidth(), 19));
}

TEST_F(ListViewTest, TextsUseTheirColours) {
    AddCompanies({"MMMMMMMM"});
    const QImage image = list.viewport()->grab().toImage();
    // True when any pixel in the box passes the test.
    auto dominant = [&](QRect box, auto test) {
        for (int y = box.top(); y <= box.bottom(); ++y)
            for (int x = box.left(); x <= box.right(); ++x)
                if (test(image.pixelColor(x, y))) return true;
        return false;
    };
    // Text1 is pure blue: its glyphs are blue with no red or green.
    EXPECT_TRUE(dominant(QRect(96, 0, 391, 19), [](QColor c) { return c.blue() > 200 && c.red() < 80 && c.green() < 80; }));
    // The absence of reddish pixels shows that Text1 is not drawn in another text's colour.
    EXPECT_FALSE(dominant(QRect(96, 0, 391, 19), [](QColor c) { return c.red() > 200 && c.blue() < 80; }));
}

TEST_F(ListViewTest, SearchFiltersTheShownRowsOnly) {
    list.setSearchVisible(true);
    auto* box = list.findChild<QLineEdit*>();
    ASSERT_NE(box, nullptr);
    EXPECT_TRUE(box->isVisible());
    AddCompanies({"ACME ALPHA", "BETA", "acme gamma"});
    list.Items()[1].setData("Text2", "12345678000199");

    struct Case {
        QString filter;
        std::vector<int> shown;
    };
    // Matching ignores case and covers every text of a row, captions included: "empresa" matches
    // all three rows through Text3, and "0001" matches only BETA's Text2. The filter hides rows
    // without removing them.
    for (const Case& c : {Case{"", {0, 1, 2}}, Case{"acme", {0, 2}}, Case{"ACME G", {2}}, Case{"0001", {1}},
                          Case{"empresa", {0, 1, 2}}, Case{"zzz", {}}}) {
        box->setText(c.filter);
        EXPECT_EQ(list.ShownItemIndexes(), c.shown) << c.filter.toStdString();
        EXPECT_EQ(list.Items().Count(), 3);
    }

    // A click on the second shown row reports and selects that row's index
    // among all rows.
    box->setText("acme");
    // Shown row 1 under the "acme" filter is row 2 among all rows.
    ClickAt(At(1, ButtonCentre()));
    ASSERT_EQ(clicks.size(), 1u);
    EXPECT_EQ(clicks[0].item, 2);
    EXPECT_EQ(clicks[0].object, QString("TextButton5"));
    EXPECT_EQ(list.ItemIndex(), 2);

    // The selection is kept when the filter hides the row.
    box->setText("beta");
    EXPECT_EQ(list.ItemIndex(), 2);

    // Rows added or changed while filtering follow the filter.
    TListViewItem* added = list.Items().Add();
    EXPECT_EQ(list.ShownItemIndexes(), std::vector<int>({1}));
    added->setData("Text1", "Beta Two");
    EXPECT_EQ(list.ShownItemIndexes(), std::vector<int>({1, 3}));
    // All four texts are cleared, because the captions alone would still match some filters.
    list.Items()[1].setData("Text1", "DELTA");
    list.Items()[1].setData("Text2", "");
    list.Items()[1].setData("Text3", "");
    list.Items()[1].setData("Text4", "");
    EXPECT_EQ(list.ShownItemIndexes(), std::vector<int>({3}));

    // Hiding the search box drops the filter.
    list.setSearchVisible(false);
    EXPECT_FALSE(box->isVisible());
    EXPECT_EQ(list.ShownItemIndexes(), std::vector<int>({0, 1, 2, 3}));
}

TEST_F(ListViewTest, SearchBoxSitsAboveTheRows) {
    list.setSearchVisible(true);
    auto* box = list.findChild<QLineEdit*>();
    AddCompanies({"ALPHA"});
    // The box's bottom edge must not overlap the viewport's top edge, so clicks still hit the
    // rows.
    const QPoint boxBottom = box->mapTo(&list, QPoint(0, box->height()));
    const QPoint rowsTop = list.viewport()->mapTo(&list, QPoint(0, 0));
    EXPECT_LE(boxBottom.y(), rowsTop.y());
    ClickAt(At(0, QPointF(120, 8)));
    ASSERT_EQ(clicks.size(), 1u);
    EXPECT_EQ(clicks[0].object, QString("Text1"));
}

// Counts the paint events a widget receives.
class PaintCounter : public QObject {
public:
    explicit PaintCounter(QWidget* w) { w->installEventFilter(this); }
    int paints = 0;

protected:
    bool eventFilter(QObject*, QEvent* e) override {
        if (e->type() == QEvent::Paint) ++paints;
        // Returning false lets each paint proceed normally; the filter only counts them.
        return false;
    }
};

TEST_F(ListViewTest, NoRepaintWhileUpdatesAreSuspended) {
    AddCompanies({"ALPHA"});
    QApplication::processEvents();
    PaintCounter counter(list.viewport());

    // Brackets nest: only the matching outer EndUpdate lets painting resume.
    list.BeginUpdate();
    list.BeginUpdate();
    AddCompanies({"BETA", "GAMMA"});
    list.setItemIndex(2);
    list.Items()[0].setData("Text1", "CHANGED");
    list.EndUpdate();  // still inside the outer bracket
    // Even an explicit update must not paint while the bracket is open.
    list.viewport()->update();
    QApplication::processEvents();
    EXPECT_EQ(counter.paints, 0);
    EXPECT_EQ(list.Items().Count(), 3);  // the rows are there already
    EXPECT_EQ(list.ItemIndex(), 2);

    list.EndUpdate();
    QApplication::processEvents();
    EXPECT_GT(counter.paints, 0);

    // A third EndUpdate has no Begin to match; later changes must still repaint.
    list.EndUpdate();  // unbalanced: ignored
    counter.paints = 0;
    list.Items().Add();
    QApplication::processEvents();
    EXPECT_GT(counter.paints, 0);
}

TEST_F(ListViewTest, SelectingByCodeScrollsTheRowIntoView) {
    const int rows = 60;
    for (int i = 0; i < rows; ++i) list.Items().Add()->setData("Text1", QString::number(i));
    QScrollBar* bar = list.verticalScrollBar();
    const int view = list.viewport()->height();
    // A row counts as visible only when all 44 of its pixels lie inside the scrolled viewport; 60
    // rows of 44 give 2640 pixels, far more than the view.
    auto visible = [&](int row) { return bar->value() <= row * 44 && row * 44 + 44 <= bar->value() + view; };

    struct Case {
        int row;
        bool suspended;
    };
    // Far-apart rows, some selected inside a bracket, where the scroll must still have happened by
    // the time EndUpdate returns.
    for (const Case c : {Case{45, false}, Case{2, false}, Case{59, true}, Case{30, true}, Case{0, false}}) {
        if (c.suspended) list.BeginUpdate();
        list.setItemIndex(c.row);
        if (c.suspended) list.EndUpdate();
        EXPECT_TRUE(visible(c.row)) << c.row << " at scroll " << bar->value();
    }

    // Rows added one by one inside an update bracket, each selected as it is
    // added: after the bracket the last one is in view.
    list.Items().Clear();
    // Only the last selection matters; after EndUpdate the view must reach row 59.
    list.BeginUpdate();
    for (int i = 0; i < rows; ++i) {
        list.Items().Add();
        list.setItemIndex(i);
    }
    list.EndUpdate();
    EXPECT_TRUE(visible(rows - 1));
}

TEST_F(ListViewTest, ExceptionInTheClickHandlerIsShownAndContained) {
    AddCompanies({"ALPHA"});
    list.OnItemClickEx = [](QObject*, int, const QPointF&, const TListItemDrawable*) {
        throw Exception("Falha no clique");
    };
    // A throwing click handler must be handled like Dispatch: one box with its message, and the
    // click's selection kept.
    ModalResponder responder;
    ClickAt(At(0, ButtonCentre()));
    ASSERT_EQ(responder.Answered(), 1);
    EXPECT_EQ(responder.Last().text, "Falha no clique");
    EXPECT_EQ(list.ItemIndex(), 0);
}

TEST_F(ListViewTest, HandlerMayClearTheRows) {
    AddCompanies({"ALPHA", "BETA"});
    QString name;
    // The handler reads the reported object after Clear, so the object must stay valid until the
    // handler returns, and the list must end with no rows and no selection.
    list.OnItemClickEx = [&](QObject*, int, const QPointF&, const TListItemDrawable* object) {
        list.Items().Clear();
        name = object ? object->Name : QString();
    };
    ClickAt(At(1, ButtonCentre()));
    EXPECT_EQ(name, "TextButton5");
    EXPECT_EQ(list.Items().Count(), 0);
    EXPECT_EQ(list.ItemIndex(), -1);
}

}  // namespace
