/*
 * Computes the modulo check digits of CNPJ, CPF, EAN-13 and fiscal access keys, and assembles the
 * 44-digit CF-e and NFC-e keys from their parts. Each builder first checks every part's length and
 * digits, throwing std::invalid_argument on a mismatch, then appends check digits computed over
 * what it has built so far. The validators check length and digits first, so the builders they
 * call cannot throw, then recompute from the base and compare.
 */
#include "FiscalNumbers.h"

#include <algorithm>
#include <cstdio>
#include <stdexcept>
#include <vector>

namespace server::demo {

namespace {

bool allDigits(std::string_view text) {
    return std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; });
}

// Empty text passes only when count is 0; a sign, space or separator fails the digit check.
void requireDigits(std::string_view text, std::size_t count, const char* what) {
    if (text.size() != count || !allDigits(text))
        throw std::invalid_argument(std::string(what) + " needs " + std::to_string(count) + " digits");
}

// Modulo-11 digit of CNPJ and CPF: one weight per digit from the left; 0 for a remainder below 2.
char weightedDigit(std::string_view digits, const std::vector<int>& weights) {
    // There must be at least as many weights as digits. Example: a sum of 162 leaves remainder 8
    // and gives digit 3.
    int sum = 0;
    for (std::size_t i = 0; i < digits.size(); ++i) sum += (digits[i] - '0') * weights[i];
    const int remainder = sum % 11;
    return static_cast<char>('0' + (remainder < 2 ? 0 : 11 - remainder));
}

// CPF weights: from count + 1 down to 2.
std::vector<int> descendingWeights(int count) {
    std::vector<int> weights;
    // descendingWeights(9) gives 10 down to 2 for the nine base digits; descendingWeights(10)
    // gives 11 down to 2, covering the first check digit as well.
    for (int weight = count + 1; weight >= 2; --weight) weights.push_back(weight);
    return weights;
}

}  // namespace

std::string cnpjFromBase(std::string_view twelveDigits) {
    requireDigits(twelveDigits, 12, "a CNPJ base");
    std::string cnpj(twelveDigits);
    cnpj += weightedDigit(cnpj, {5, 4, 3, 2, 9, 8, 7, 6, 5, 4, 3, 2});
    // The second digit is computed over 13 characters that already include the first, hence one
    // weight more; these two lines cannot swap.
    cnpj += weightedDigit(cnpj, {6, 5, 4, 3, 2, 9, 8, 7, 6, 5, 4, 3, 2});
    return cnpj;
}

bool isValidCnpj(std::string_view cnpj) {
    return cnpj.size() == 14 && allDigits(cnpj) && cnpjFromBase(cnpj.substr(0, 12)) == cnpj;
}

std::string cpfFromBase(std::string_view nineDigits) {
    requireDigits(nineDigits, 9, "a CPF base");
    std::string cpf(nineDigits);
    cpf += weightedDigit(cpf, descendingWeights(9));
    cpf += weightedDigit(cpf, descendingWeights(10));
    return cpf;
}

std::string ean13FromBase(std::string_view twelveDigits) {
    requireDigits(twelveDigits, 12, "an EAN base");
    int sum = 0;
    for (std::size_t i = 0; i < 12; ++i) sum += (twelveDigits[i] - '0') * (i % 2 == 0 ? 1 : 3);
    // Weights alternate 1 and 3 from the left; the outer % 10 turns a sum that is a multiple of 10
    // into digit 0 rather than 10.
    return std::string(twelveDigits) + static_cast<char>('0' + (10 - sum % 10) % 10);
}

int accessKeyCheckDigit(std::string_view fortyThreeDigits) {
    requireDigits(fortyThreeDigits, 43, "an access key body");
    int sum = 0, weight = 2;
    for (auto digit = fortyThreeDigits.rbegin(); digit != fortyThreeDigits.rend(); ++digit) {
        sum += (*digit - '0') * weight;
        // Weights cycle 2 to 9 from the rightmost digit, so the ninth digit from the right is
        // weighted 2 again.
        weight = weight == 9 ? 2 : weight + 1;
    }
    const int complement = 11 - sum % 11;
    return complement >= 10 ? 0 : complement;
}

std::string cfeAccessKey(const CfeKeyParts& parts) {
    requireDigits(parts.stateCode, 2, "cUF");
    requireDigits(parts.yearMonth, 4, "AAMM");
    requireDigits(parts.cnpj, 14, "the CNPJ");
    requireDigits(parts.satSerial, 9, "nserieSAT");
    requireDigits(parts.number, 6, "nCFe");
    requireDigits(parts.randomCode, 6, "cNF");
    // 2 + 4 + 14 + 2 + 9 + 6 + 6 = 43 digits, the length accessKeyCheckDigit requires.
    const std::string body =
        parts.stateCode + parts.yearMonth + parts.cnpj + "59" + parts.satSerial + parts.number + parts.randomCode;
    return body + std::to_string(accessKeyCheckDigit(body));
}

std::string nfceAccessKey(const NfceKeyParts& parts) {
    requireDigits(parts.stateCode, 2, "cUF");
    requireDigits(parts.yearMonth, 4, "AAMM");
    requireDigits(parts.cnpj, 14, "the CNPJ");
    requireDigits(parts.randomCode, 8, "cNF");
    if (parts.series < 0 || parts.series > 999 || parts.number < 1 || parts.number > 999999999 ||
        parts.emissionType < 1 || parts.emissionType > 9)
        throw std::invalid_argument("NFC-e series, number or emission type out of range");
    char middle[16];
    // The range checks above keep this at exactly 13 characters: series 1, number 42 and type 1
    // give 0010000000421.
    std::snprintf(middle, sizeof middle, "%03d%09lld%d", parts.series, parts.number, parts.emissionType);
    const std::string body = parts.stateCode + parts.yearMonth + parts.cnpj + "65" + middle + parts.randomCode;
    return body + std::to_string(accessKeyCheckDigit(body));
}

bool isValidAccessKey(std::string_view key) {
    return key.size() == 44 && allDigits(key) && accessKeyCheckDigit(key.substr(0, 43)) == key[43] - '0';
}

}  // namespace server::demo
