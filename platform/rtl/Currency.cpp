/*
 * Implements a fixed-point amount stored as a signed 64-bit count of ten-thousandths. Addition,
 * subtraction and negation raise ECurrencyRangeError on overflow. Parsing reads an optional sign,
 * digits and one separator into an unsigned magnitude, rounds on the fifth decimal, and reports
 * NotANumber or OutOfRange. Formatting splits the absolute value, padded by magnitudeDigits, into
 * integer and fraction digits.
 */
#include "Currency.h"

#include <limits>

namespace {
// Decimal digits of |units|, at least five so that four decimals and one
// integer digit are always present.
QString magnitudeDigits(std::int64_t units) {
    // Negate in unsigned arithmetic so that the minimum stays defined.
    std::uint64_t magnitude = static_cast<std::uint64_t>(units);
    // Example: -1 becomes 2^64-1 as unsigned, and complement plus one gives 1; the minimum gives
    // 2^63.
    if (units < 0) magnitude = ~magnitude + 1;
    QString digits = QString::number(magnitude);
    // Five units give "5", padded to "00005", so the integer part is "0" and the fraction is
    // "0005".
    if (digits.size() < 5) digits.prepend(QString(5 - digits.size(), QLatin1Char('0')));
    return digits;
}

QString rangeMessage(Currency a, const char* op, Currency b) {
    return QStringLiteral("Amount out of range: %1 %2 %3")
        .arg(a.ToAmountText(), QLatin1String(op), b.ToAmountText());
}

bool isDigit(QChar c) { return c >= QLatin1Char('0') && c <= QLatin1Char('9'); }
}  // namespace

Currency Currency::operator+(Currency other) const {
    std::int64_t sum = 0;
    if (__builtin_add_overflow(units_, other.units_, &sum)) throw ECurrencyRangeError(rangeMessage(*this, "+", other));
    return Currency(sum);
}

Currency Currency::operator-(Currency other) const {
    std::int64_t difference = 0;
    if (__builtin_sub_overflow(units_, other.units_, &difference))
        throw ECurrencyRangeError(rangeMessage(*this, "-", other));
    return Currency(difference);
}

// Negating the minimum overflows in the subtraction and raises.
Currency Currency::operator-() const { return Currency() - *this; }

Currency::ParseResult Currency::parseDecimal(QStringView text, QChar separator, Currency& value) {
    const QString trimmed = Trim(text.toString());
    qsizetype i = 0;
    const qsizetype n = trimmed.size();
    bool negative = false;
    if (i < n && (trimmed.at(i) == QLatin1Char('-') || trimmed.at(i) == QLatin1Char('+')))
        negative = trimmed.at(i++) == QLatin1Char('-');

    // Accumulate the magnitude in ten-thousandths; stop growing once it is
    // past any representable value so the loop never overflows.
    constexpr std::uint64_t limit = std::uint64_t(std::numeric_limits<std::int64_t>::max()) + 1;
    std::uint64_t magnitude = 0;
    bool tooLarge = false, anyDigit = false;
    auto push = [&](int digit) {
        if (tooLarge) return;
        // magnitude*10+digit exceeds limit exactly when magnitude > (limit-digit)/10, so limit
        // itself can still be reached.
        if (magnitude > (limit - digit) / 10) tooLarge = true;
        else magnitude = magnitude * 10 + digit;
    };
    for (; i < n && isDigit(trimmed.at(i)); ++i) {
        anyDigit = true;
        push(trimmed.at(i).unicode() - '0');
    }
    int decimals = 0;
    bool roundUp = false;
    if (i < n && trimmed.at(i) == separator) {
        for (++i; i < n && isDigit(trimmed.at(i)); ++i) {
            anyDigit = true;
            const int digit = trimmed.at(i).unicode() - '0';
            // Only the fifth decimal decides rounding; later digits are ignored. "1.23456" gives
            // 12345 and rounds up to 12346, while "1.234549" stays 12345.
            if (decimals < kDecimals) push(digit);
            else if (decimals == kDecimals) roundUp = digit >= 5;  // half away from zero
            ++decimals;
        }
    }
    // "", "-" and "." have no digit; "1x" stops early. Both "1." and ".5" (5000) pass.
    if (!anyDigit || i != n) return ParseResult::NotANumber;
    // Shorter fractions are scaled up: "1.2" gives 12 and then 12000.
    for (; decimals < kDecimals; ++decimals) push(0);
    if (roundUp) {
        if (magnitude >= limit) tooLarge = true;
        else ++magnitude;
    }
    // Only a negative amount may reach 2^63; a positive one is at most 2^63-1.
    if (tooLarge || magnitude > limit || (!negative && magnitude == limit)) return ParseResult::OutOfRange;
    // magnitude <= 2^63 here; the minimum needs the unsigned wrap to stay defined.
    value = Currency(negative ? static_cast<std::int64_t>(~magnitude + 1) : static_cast<std::int64_t>(magnitude));
    return ParseResult::Ok;
}

Currency::ParseResult Currency::ParseXml(QStringView text, Currency& value) {
    return parseDecimal(text, QLatin1Char('.'), value);
}

Currency::ParseResult Currency::ParseAmountText(QStringView text, Currency& value, const TFormatSettings& settings) {
    return parseDecimal(text, settings.DecimalSeparator, value);
}

Currency Currency::FromAmountText(QStringView text, const TFormatSettings& settings) {
    Currency value;
    switch (ParseAmountText(text, value, settings)) {
    case ParseResult::Ok: return value;
    // Text that is no number reads as zero; only an out-of-range amount raises.
    case ParseResult::NotANumber: return Currency();
    case ParseResult::OutOfRange: break;
    }
    throw ECurrencyRangeError(QStringLiteral("Amount out of range: %1").arg(text.toString()));
}

QString Currency::ToAmountText(const TFormatSettings& settings) const {
    const QString digits = magnitudeDigits(units_);
    // Example: -12500 gives "12500", integer "1" and fraction "2500", trimmed to "25", so the text
    // is "-1.25". 30000 gives just "3".
    QString integer = digits.left(digits.size() - kDecimals);
    QString fraction = digits.right(kDecimals);
    while (fraction.endsWith(QLatin1Char('0'))) fraction.chop(1);
    QString text = units_ < 0 ? QStringLiteral("-") : QString();
    text += integer;
    if (!fraction.isEmpty()) text += settings.DecimalSeparator + fraction;
    return text;
}

QString FormatCurr(const QString& pattern, Currency amount, const TFormatSettings& settings) {
    const QString digits = magnitudeDigits(amount.Units());
    // The separator goes after the integer digits; "00005" gives position 1.
    const int pointPos = static_cast<int>(digits.size()) - Currency::kDecimals;
    return FormatDecimalDigits(pattern, amount.Units() < 0, digits, pointPos, settings);
}
