#include "SampleDataSets.h"

#include <cstdint>
#include <limits>
#include <string>

namespace wire::test {

DataSet everyKind() {
    DataSet ds;
    ds.columns = {
        {"LANC", ColumnKind::AutoInc, 0, 0},
        {"AD_CNPJ", ColumnKind::Text, 14, FixedWidth},
        {"AD_VALOR", ColumnKind::Single, 0, 0},
        {"AD_XML", ColumnKind::Blob, 0, 0},
        {"AD_ID", ColumnKind::Int32, 0, 0},
        {"QTD", ColumnKind::Int64, 0, ReadOnly},
        {"TOTAL", ColumnKind::Double, 0, ReadOnly},
        {"X_NUMERO", ColumnKind::Text, 6, ReadOnly},
        {"M00_FANT", ColumnKind::Text, 60, 0},
    };
    const std::string xml = std::string("<CFe>\r\n<infCFe versao=\"0.07\">") + '\0' + "\xff\xfe</infCFe>";
    ds.rows = {
        {std::int64_t{1}, std::string("12345678000199"), 12.5, xml, std::int64_t{-7}, std::int64_t{1} << 40,
         0.1, std::string("000123"), std::string("Padaria")},
        {std::int64_t{2}, Value{}, Value{}, Value{}, Value{}, Value{}, Value{}, Value{}, Value{}},
        {std::int64_t{std::numeric_limits<std::int32_t>::max()}, std::string(""), -0.0, std::string(""),
         std::int64_t{std::numeric_limits<std::int32_t>::min()}, std::int64_t{std::numeric_limits<std::int64_t>::min()},
         -1e300, std::string("\xe2\x82\xac"), std::string("Açaí do João \xf0\x9f\x98\x80")},
    };
    return ds;
}

DataSet small() {
    DataSet ds;
    ds.columns = {{"AU_EMAIL", ColumnKind::Text, 0, 0}, {"AU_CNPJ", ColumnKind::Text, 14, FixedWidth}};
    ds.rows = {{std::string("a@b.c"), std::string("12345678000199")}, {Value{}, std::string("1")}};
    return ds;
}

}  // namespace wire::test
