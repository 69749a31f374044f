#include "PercentEncoding.h"

#include <gtest/gtest.h>

#include <string>

using rest::percentEncode;
using rest::percentEncodeHost;

TEST(PercentEncoding, EveryByteClassOfTheRule) {
    struct Case {
        std::string in;
        std::string out;
    };
    const Case cases[] = {
        // Control bytes, the blank, DEL and every byte above 0x7E are escaped.
        {std::string(1, '\0'), "%00"},
        {"\x01\x1F", "%01%1F"},
        {"\t\r\n", "%09%0D%0A"},
        {" ", "%20"},
        {"\x7F", "%7F"},
        {"\x80\xFF", "%80%FF"},
        // The twelve printable bytes that are escaped, upper-case hex digits.
        {"#", "%23"}, {"%", "%25"}, {".", "%2E"}, {"/", "%2F"}, {":", "%3A"}, {"?", "%3F"},
        {"\\", "%5C"}, {"^", "%5E"}, {"`", "%60"}, {"{", "%7B"}, {"|", "%7C"}, {"}", "%7D"},
        // Every other printable byte stays.
        {"!\"$&'()*+,-;<=>@[]_~", "!\"$&'()*+,-;<=>@[]_~"},
        {"AZaz09", "AZaz09"},
        // Multi-byte UTF-8 is escaped byte by byte.
        {"\xC3\xA3", "%C3%A3"},
        {"\xE2\x82\xAC", "%E2%82%AC"},
        {"", ""},
        // The query road's own texts.
        {"SELECT * FROM M00", "SELECT%20*%20FROM%20M00"},
        {"SELECT COUNT(*) FROM QZT_SAD WHERE AD_CNPJ='123' AND AD_DATA='2503'",
         "SELECT%20COUNT(*)%20FROM%20QZT_SAD%20WHERE%20AD_CNPJ='123'%20AND%20AD_DATA='2503'"},
        {"WHERE X IN ('xx','a''b') AND Y = 1.5", "WHERE%20X%20IN%20('xx','a''b')%20AND%20Y%20=%201%2E5"},
        {"LIKE 'a%/b' -- a\xC3\xA3o", "LIKE%20'a%25%2Fb'%20--%20a%C3%A3o"},
    };
    for (const Case& c : cases) EXPECT_EQ(percentEncode(c.in), c.out) << c.in;
}

TEST(PercentEncoding, EveryByteGivesOneLiteralOrOneEscape) {
    // Each byte turns into itself or into "%XX" naming that very byte.
    for (int value = 0; value < 256; ++value) {
        const std::string in(1, static_cast<char>(value));
        const std::string out = percentEncode(in);
        if (out.size() == 1) {
            EXPECT_EQ(out, in) << value;
            EXPECT_TRUE(value > 0x20 && value < 0x7F) << value;
        } else {
            ASSERT_EQ(out.size(), 3u) << value;
            EXPECT_EQ(out[0], '%');
            EXPECT_EQ(std::stoi(out.substr(1), nullptr, 16), value);
            EXPECT_EQ(out.find_first_of("abcdef"), std::string::npos) << "lower-case hex for " << value;
        }
    }
}

TEST(PercentEncoding, HostKeepsTheFullStopOnly) {
    struct Case {
        const char* in;
        const char* out;
    };
    const Case cases[] = {
        {"127.0.0.1", "127.0.0.1"},
        {"cloud.example.com", "cloud.example.com"},
        {"my host", "my%20host"},
        {"a:b", "a%3Ab"},
        {"a/b%c", "a%2Fb%25c"},
        {"s\xC3\xA3o.example", "s%C3%A3o.example"},
    };
    for (const Case& c : cases) EXPECT_EQ(percentEncodeHost(c.in), c.out) << c.in;
}
