// A month picker: shows its date as "mmmm/yyyy" under the regional settings
// (the long month name, the regional date separator, the four-digit year) and
// opens a calendar to pick another date.
#pragma once

#include <QDate>
#include <QWidget>

#include "TFormatSettings.h"

class QCalendarWidget;

class TDateEdit : public QWidget {
    Q_OBJECT

public:
    explicit TDateEdit(QWidget* parent = nullptr);

    QDate Date() const { return date_; }
    // An invalid date is ignored.
    void setDate(const QDate& date);

    // The text shown: the date formatted "mmmm/yyyy" under the program-wide
    // regional settings, read when asked (so a change of settings shows).
    QString Text() const;
    static QString FormatMonthYear(const QDate& date, const TFormatSettings& settings);

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

    // The calendar that picks the date; created on first use.
    QCalendarWidget* Calendar();

signals:
    void dateChanged(const QDate& date);

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    void ShowCalendar();
    void Pick(const QDate& date);

    QDate date_;
    QCalendarWidget* calendar_ = nullptr;
};
