/*
 * Exercises two widgets through Qt's test tools. TDateEdit shows a date as month name, locale
 * separator and four-digit year, and offers a calendar popup. TRectangle paints a plain colour or
 * a horizontal band gradient and can parent other widgets. The date tests switch the process-wide
 * format locale with TFormatSettings::useLocale before building each widget, and the fixture puts
 * Brazilian Portuguese back after every test. Signals are counted with QSignalSpy, and painting is
 * checked by grabbing a widget into an image and reading single pixels.
 */
#include <QCalendarWidget>
#include <QImage>
#include <QLocale>
#include <QSignalSpy>
#include <QTest>
#include <gtest/gtest.h>

#include "TDateEdit.h"
#include "TFormatSettings.h"
#include "TRectangle.h"
#include "UiTestSupport.h"

namespace {

class DateEditTest : public ::testing::Test {
protected:
    // useLocale changes shared settings that outlive a single test, so each test ends by restoring
    // the locale the other tests start from.
    void TearDown() override { TFormatSettings::useLocale(QLocale(QLocale::Portuguese, QLocale::Brazil)); }
};

TEST_F(DateEditTest, ShowsMonthNameSeparatorAndYear) {
    struct Case {
        QLocale locale;
        QDate date;
        QString text;
    };
    // The year always has four digits, so year 987 shows as 0987. The separator follows the
    // locale: a dot for German and a slash for the other locales listed.
    const std::vector<Case> cases = {
        {QLocale(QLocale::Portuguese, QLocale::Brazil), QDate(2025, 3, 14), QString::fromUtf8("março/2025")},
        {QLocale(QLocale::Portuguese, QLocale::Brazil), QDate(2024, 12, 1), "dezembro/2024"},
        {QLocale(QLocale::Portuguese, QLocale::Brazil), QDate(2025, 1, 31), "janeiro/2025"},
        {QLocale(QLocale::English, QLocale::UnitedStates), QDate(2025, 3, 14), "March/2025"},
        {QLocale(QLocale::German, QLocale::Germany), QDate(2025, 3, 14), QString::fromUtf8("März.2025")},
        {QLocale(QLocale::Portuguese, QLocale::Brazil), QDate(987, 6, 2), "junho/0987"},
    };
    for (const Case& c : cases) {
        TFormatSettings::useLocale(c.locale);
        TDateEdit edit;
        edit.setDate(c.date);
        EXPECT_EQ(edit.Date(), c.date);
        // The locale name is streamed into the failure message so a broken case names itself.
        EXPECT_EQ(edit.Text(), c.text) << c.locale.name().toStdString();
    }
}

TEST_F(DateEditTest, InvalidDateIsIgnored) {
    TDateEdit edit;
    edit.setDate(QDate(2025, 3, 1));
    // The spy is attached only after the first date is set. Its count therefore covers just the
    // invalid date and the repeat of the current one, and neither may emit.
    QSignalSpy changed(&edit, &TDateEdit::dateChanged);
    edit.setDate(QDate());
    edit.setDate(QDate(2025, 3, 1));
    EXPECT_EQ(edit.Date(), QDate(2025, 3, 1));
    EXPECT_EQ(changed.count(), 0);
}

TEST_F(DateEditTest, CalendarPicksTheDate) {
    TFormatSettings::useLocale(QLocale(QLocale::Portuguese, QLocale::Brazil));
    TDateEdit edit;
    edit.setDate(QDate(2025, 3, 14));
    edit.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&edit));
    QSignalSpy changed(&edit, &TDateEdit::dateChanged);

    QTest::mouseClick(&edit, Qt::LeftButton);
    QCalendarWidget* calendar = edit.Calendar();
    ASSERT_TRUE(calendar->isVisible());
    EXPECT_EQ(calendar->selectedDate(), QDate(2025, 3, 14));

    // Emitting activated stands in for a user picking a day. The popup must close, the edit must
    // take the new date and text, and exactly one dateChanged must follow.
    emit calendar->activated(QDate(2024, 12, 5));
    EXPECT_FALSE(calendar->isVisible());
    EXPECT_EQ(edit.Date(), QDate(2024, 12, 5));
    EXPECT_EQ(edit.Text(), "dezembro/2024");
    EXPECT_EQ(changed.count(), 1);
}

TEST(Rectangle, FillsWithColourOrBandGradient) {
    TRectangle rect;
    rect.resize(1000, 20);
    QImage plain = rect.grab().toImage();
    EXPECT_EQ(plain.pixelColor(500, 10), QColor(Qt::white));
    rect.setFillColor(QColor(10, 20, 30));
    EXPECT_EQ(rect.grab().toImage().pixelColor(500, 10), QColor(10, 20, 30));

    // With the gradient on, the strip stays white up to at least x=755 of its 1000 pixels and is
    // the blue stop from x=985 on.
    rect.setBandGradient(true);
    const QImage band = rect.grab().toImage();
    const QColor blue(0x50, 0xA2, 0xEF);
    struct Case {
        int x;
        QColor colour;
    };
    for (const Case c : {Case{0, Qt::white}, Case{500, Qt::white}, Case{755, Qt::white}, Case{985, blue},
                         Case{999, blue}})
        EXPECT_EQ(band.pixelColor(c.x, 10), c.colour) << c.x;
    // Half way between the two stops the colour lies between white and blue.
    const QColor middle = band.pixelColor(870, 10);
    EXPECT_LT(middle.red(), 0xF0);
    EXPECT_GT(middle.red(), 0x58);
    // Equal blue at rows 0 and 10 of the same column shows that the gradient varies only across
    // the width.
    EXPECT_EQ(middle.blue(), band.pixelColor(870, 0).blue());
}

TEST(Rectangle, HoldsChildren) {
    TRectangle band;
    // The child has band as its Qt parent, so it is deleted with band and needs no delete of its
    // own.
    auto* child = new TRectangle(&band);
    child->setGeometry(3, 3, 10, 10);
    EXPECT_EQ(child->parentWidget(), &band);
}

}  // namespace
