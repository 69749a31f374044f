/*
 * Draws a combo-box-styled field holding one date, shown as month name, separator and four-digit
 * year. A left click, F4, Space or Alt+Down opens a calendar popup, created on first use, under
 * the field. A click or activation in the calendar hides it and passes the date to setDate, which
 * emits dateChanged only for a valid, different date.
 */
#include "TDateEdit.h"

#include <QCalendarWidget>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QStyleOptionComboBox>
#include <QStylePainter>

namespace {
// Combo-box look with the given text, so the picker reads like a drop-down.
QStyleOptionComboBox ComboOption(const QWidget& widget, const QString& text) {
    QStyleOptionComboBox option;
    option.initFrom(&widget);
    option.editable = false;
    option.frame = true;
    option.currentText = text;
    return option;
}
}  // namespace

TDateEdit::TDateEdit(QWidget* parent) : QWidget(parent), date_(QDate::currentDate()) {
    setFocusPolicy(Qt::StrongFocus);
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
}

void TDateEdit::setDate(const QDate& date) {
    // The same date again causes no repaint and no signal.
    if (!date.isValid() || date == date_) return;
    date_ = date;
    update();
    emit dateChanged(date_);
}

QString TDateEdit::Text() const { return FormatMonthYear(date_, FormatSettings()); }

QString TDateEdit::FormatMonthYear(const QDate& date, const TFormatSettings& settings) {
    if (!date.isValid()) return QString();
    // value() gives an empty name instead of failing if the settings hold fewer month names.
    const QString month = settings.LongMonthNames.value(date.month() - 1);
    // The year is padded to four digits, so year 987 shows as 0987.
    return month + settings.DateSeparator + QStringLiteral("%1").arg(date.year(), 4, 10, QLatin1Char('0'));
}

QSize TDateEdit::sizeHint() const {
    const QStyleOptionComboBox option = ComboOption(*this, Text());
    // The width comes from a fixed sample text rather than the current one, so the hint does not
    // change with the month shown.
    const QSize text(fontMetrics().horizontalAdvance(QStringLiteral("setembro/0000")), fontMetrics().height());
    return style()->sizeFromContents(QStyle::CT_ComboBox, &option, text, this);
}

QSize TDateEdit::minimumSizeHint() const { return sizeHint(); }

QCalendarWidget* TDateEdit::Calendar() {
    if (calendar_ == nullptr) {
        calendar_ = new QCalendarWidget(this);
        // As a Qt::Popup the calendar is its own window that closes on an outside click; the
        // field, as parent, deletes it.
        calendar_->setWindowFlags(Qt::Popup);
        calendar_->hide();
        connect(calendar_, &QCalendarWidget::clicked, this, &TDateEdit::Pick);
        connect(calendar_, &QCalendarWidget::activated, this, &TDateEdit::Pick);
    }
    return calendar_;
}

void TDateEdit::ShowCalendar() {
    QCalendarWidget* calendar = Calendar();
    calendar->setSelectedDate(date_);
    calendar->adjustSize();
    calendar->move(mapToGlobal(rect().bottomLeft()));
    calendar->show();
    calendar->setFocus();
}

void TDateEdit::Pick(const QDate& date) {
    if (calendar_ != nullptr) calendar_->hide();
    setDate(date);
}

void TDateEdit::paintEvent(QPaintEvent*) {
    QStylePainter painter(this);
    const QStyleOptionComboBox option = ComboOption(*this, Text());
    painter.drawComplexControl(QStyle::CC_ComboBox, option);
    painter.drawControl(QStyle::CE_ComboBoxLabel, option);
}

void TDateEdit::mousePressEvent(QMouseEvent* event) {
    if (event->button() == Qt::LeftButton) ShowCalendar();
}

void TDateEdit::keyPressEvent(QKeyEvent* event) {
    const bool opens = event->key() == Qt::Key_F4 || event->key() == Qt::Key_Space ||
                       (event->key() == Qt::Key_Down && (event->modifiers() & Qt::AltModifier));
    if (opens)
        ShowCalendar();
    else
        QWidget::keyPressEvent(event);
}
