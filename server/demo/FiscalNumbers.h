// Check digits and layouts of Brazilian fiscal identifiers: CNPJ, CPF, EAN-13
// and the 44-digit access keys of CF-e SAT (model 59) and NFC-e (model 65).
#pragma once

#include <string>
#include <string_view>

namespace server::demo {

// 12 digits (company root and branch) -> the 14-digit CNPJ with both check digits.
std::string cnpjFromBase(std::string_view twelveDigits);
bool isValidCnpj(std::string_view cnpj);

// 9 digits -> the 11-digit CPF with both check digits.
std::string cpfFromBase(std::string_view nineDigits);

// 12 digits -> the 13-digit EAN with its check digit.
std::string ean13FromBase(std::string_view twelveDigits);

// Check digit of an access key: weights 2 to 9 from the right, modulo 11;
// 0 when the complement is 10 or 11.
int accessKeyCheckDigit(std::string_view fortyThreeDigits);

struct CfeKeyParts {
    std::string stateCode;     // cUF, 2 digits
    std::string yearMonth;     // AAMM, 4 digits
    std::string cnpj;          // issuer, 14 digits
    std::string satSerial;     // nserieSAT, 9 digits
    std::string number;        // nCFe, 6 digits
    std::string randomCode;    // cNF, 6 digits
};

// cUF AAMM CNPJ "59" nserieSAT nCFe cNF DV: the number sits at key digits 32 to 37.
std::string cfeAccessKey(const CfeKeyParts& parts);

struct NfceKeyParts {
    std::string stateCode;     // cUF, 2 digits
    std::string yearMonth;     // AAMM, 4 digits
    std::string cnpj;          // issuer, 14 digits
    int series = 1;            // serie, written with 3 digits
    long long number = 0;      // nNF, written with 9 digits
    int emissionType = 1;      // tpEmis
    std::string randomCode;    // cNF, 8 digits
};

// cUF AAMM CNPJ "65" serie nNF tpEmis cNF DV.
std::string nfceAccessKey(const NfceKeyParts& parts);

bool isValidAccessKey(std::string_view key);

}  // namespace server::demo
