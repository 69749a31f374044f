// What one fiscal document of the demo says, before it is written as XML.
#pragma once

#include "DemoCatalog.h"

#include <cstdint>
#include <string>
#include <vector>

namespace server::demo {

struct Issuer {
    std::string cnpj;
    std::string legalName;
    std::string tradeName;
    std::string stateRegistration;
    Place place;
    std::string street;
    std::string streetNumber;
    std::string district;
    std::string cep;
    std::string phone;
    std::string satSerial;     // nserieSAT of its SAT equipment (CF-e issuers)
    int nfceSeries = 1;        // series of its NFC-e
    std::string certificate;   // Base64 of its signing certificate; empty when documents go unsigned
};

struct SaleItem {
    Product product;
    std::string code;             // cProd
    std::string ean;              // 13 digits, or "SEM GTIN"
    std::int64_t quantity = 0;    // in ten-thousandths of the unit
    std::int64_t grossCents = 0;  // vProd
    std::int64_t discountCents = 0;
    std::int64_t netCents() const { return grossCents - discountCents; }  // vItem
};

struct Payment {
    std::string code;  // cMP / tPag: 01 cash, 03 credit, 04 debit, 10 meal voucher, 17 PIX
    std::int64_t cents = 0;
};

struct IssueMoment {
    int year = 2000, month = 1, day = 1;
    int hour = 0, minute = 0, second = 0;
    std::string date() const;      // yyyymmdd
    std::string time() const;      // hhmmss
    std::string isoLocal() const;  // yyyy-mm-ddThh:mm:ss-03:00
    std::string yearMonth() const; // yyMM
};

struct Sale {
    std::int64_t number = 0;      // nCFe / nNF
    IssueMoment issued;
    std::string randomCode;       // cNF
    std::string customerCpf;      // empty for an anonymous sale
    std::vector<SaleItem> items;
    std::vector<Payment> payments;

    std::int64_t grossCents() const;
    std::int64_t discountCents() const;
    std::int64_t totalCents() const { return grossCents() - discountCents(); }
    std::int64_t paidCents() const;
    std::int64_t changeCents() const { return paidCents() - totalCents(); }
};

// "12.34" from 1234.
std::string money(std::int64_t cents);
// "1.2500" from 12500 ten-thousandths.
std::string quantity(std::int64_t tenThousandths);

}  // namespace server::demo
