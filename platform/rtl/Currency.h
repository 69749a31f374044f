// Fixed-point amount with four decimal places: a signed 64-bit count of
// ten-thousandths (-922337203685477.5808 to 922337203685477.5807).
// Addition and subtraction are exact and raise ECurrencyRangeError instead
// of wrapping; texts are read digit by digit, never through a double.
#pragma once

#include <QString>
#include <QStringView>
#include <compare>
#include <cstdint>

#include "SysUtils.h"

// An amount that leaves the representable range.
class ECurrencyRangeError : public Exception {
public:
    using Exception::Exception;
};

class Currency {
public:
    static constexpr int kDecimals = 4;
    static constexpr std::int64_t kScale = 10000;

    constexpr Currency() = default;
    // The amount holding `units` ten-thousandths.
    static constexpr Currency FromUnits(std::int64_t units) { return Currency(units); }
    constexpr std::int64_t Units() const { return units_; }

    Currency operator+(Currency other) const;
    Currency operator-(Currency other) const;
    Currency operator-() const;
    Currency& operator+=(Currency other) { return *this = *this + other; }
    Currency& operator-=(Currency other) { return *this = *this - other; }
    constexpr auto operator<=>(const Currency&) const = default;

    // Nearest double (exact up to 2^53 units).
    double ToDouble() const { return static_cast<double>(units_) / kScale; }

    // How reading a text turned out.
    enum class ParseResult { Ok, NotANumber, OutOfRange };

    // XML decimal text: blanks and control characters around it ignored, an
    // optional sign, digits, optionally "." and more digits ("10.00", "0.5",
    // ".5", "-3"). Digits past the fourth decimal round half away from zero at
    // the fifth. No exponent, no grouping.
    static ParseResult ParseXml(QStringView text, Currency& value);

    // Amount text: "-" when negative, the integer digits without grouping,
    // and only when the fraction is not zero the decimal separator followed by
    // the fraction without trailing zeros ("1234,5", "10", "0,0001" under
    // Brazilian settings). Reading it back gives the same amount exactly.
    QString ToAmountText(const TFormatSettings& settings = FormatSettings()) const;
    // Reads text in that form (blanks around ignored; the decimal separator of
    // `settings`; more than four decimals round as ParseXml does).
    static ParseResult ParseAmountText(QStringView text, Currency& value,
                                       const TFormatSettings& settings = FormatSettings());
    // As ParseAmountText; a text that is not a number reads as zero. A number
    // outside the range raises ECurrencyRangeError.
    static Currency FromAmountText(QStringView text, const TFormatSettings& settings = FormatSettings());

private:
    constexpr explicit Currency(std::int64_t units) : units_(units) {}
    static ParseResult parseDecimal(QStringView text, QChar separator, Currency& value);

    std::int64_t units_ = 0;
};

// Formats an amount with a number pattern such as "#,##0.00" (see
// FormatFloat), exactly, rounding half away from zero.
QString FormatCurr(const QString& pattern, Currency amount,
                   const TFormatSettings& settings = FormatSettings());
