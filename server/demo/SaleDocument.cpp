/*
 * Formats issue moments and amounts as the fiscal XML writes them, and sums a sale's items and
 * payments. The moment helpers zero-pad each field with snprintf. Amounts are integer cents and
 * quantities are integer ten-thousandths, so no floating point enters the text.
 */
#include "SaleDocument.h"

#include <cstdio>
#include <cstdlib>

namespace server::demo {

std::string IssueMoment::date() const {
    char text[16];
    std::snprintf(text, sizeof text, "%04d%02d%02d", year, month, day);
    return text;
}

std::string IssueMoment::time() const {
    char text[16];
    std::snprintf(text, sizeof text, "%02d%02d%02d", hour, minute, second);
    return text;
}

std::string IssueMoment::isoLocal() const {
    char text[40];
    // The offset is written as -03:00 for every moment.
    std::snprintf(text, sizeof text, "%04d-%02d-%02dT%02d:%02d:%02d-03:00", year, month, day, hour, minute, second);
    return text;
}

std::string IssueMoment::yearMonth() const {
    char text[8];
    // Two-digit year and two-digit month, the AAMM layout of the access key.
    std::snprintf(text, sizeof text, "%02d%02d", year % 100, month);
    return text;
}

std::int64_t Sale::grossCents() const {
    // Each sum starts at zero, so a sale without items or payments totals 0.
    std::int64_t sum = 0;
    for (const SaleItem& item : items) sum += item.grossCents;
    return sum;
}

std::int64_t Sale::discountCents() const {
    std::int64_t sum = 0;
    for (const SaleItem& item : items) sum += item.discountCents;
    return sum;
}

std::int64_t Sale::paidCents() const {
    std::int64_t sum = 0;
    for (const Payment& payment : payments) sum += payment.cents;
    return sum;
}

std::string money(std::int64_t cents) {
    char text[32];
    const long long magnitude = std::llabs(static_cast<long long>(cents));
    // The sign is written apart from the magnitude so that the cents keep two digits: -1234 gives
    // -12.34, and 5 gives 0.05.
    std::snprintf(text, sizeof text, "%s%lld.%02lld", cents < 0 ? "-" : "", magnitude / 100, magnitude % 100);
    return text;
}

std::string quantity(std::int64_t tenThousandths) {
    char text[32];
    // A quantity of 1.5 units is stored as 15000 and prints as 1.5000.
    std::snprintf(text, sizeof text, "%lld.%04lld", static_cast<long long>(tenThousandths / 10000),
                  static_cast<long long>(tenThousandths % 10000));
    return text;
}

}  // namespace server::demo
