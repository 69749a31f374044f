// The made-up world of the demo data: places, lines of trade with their
// products, and the companies' names.
#pragma once

#include "DeterministicRandom.h"

#include <string>
#include <vector>

namespace server::demo {

struct Place {
    std::string stateCode;  // cUF
    std::string uf;         // state abbreviation
    std::string city;
    std::string cityCode;   // IBGE municipality code
    std::string cepPrefix;  // first three digits of the postal code
    std::string areaCode;   // telephone area code
    bool satState;          // CF-e SAT is issued there (São Paulo); elsewhere NFC-e
};

struct Product {
    std::string description;
    std::string ncm;
    std::string unit;       // "UN", "KG", ...
    int priceCents;         // price of one unit
    std::string cfop;       // 5102 resale, 5405 resale under tax substitution
    bool weighed;           // sold by weight: fractional quantities
};

struct TradeLine {
    std::vector<Product> products;
};

struct CompanyProfile {
    std::string tradeName;
    std::string legalName;
    int tradeLine;  // index into tradeLines()
    int place;      // index into places()
};

const std::vector<Place>& places();
const std::vector<TradeLine>& tradeLines();
const std::vector<std::string>& streets();
const std::vector<std::string>& districts();
const std::vector<std::string>& closingNotes();

// The first profiles are fixed (accented names, one with an apostrophe, one
// with an ampersand); later ones are composed from the random stream.
CompanyProfile companyProfile(int index, DeterministicRandom& random);

}  // namespace server::demo
