/*
 * Holds the fixed catalogue behind the demo database: ten places, ten trade lines each with its
 * own items, and lists of streets, districts, closing notes and company profiles. Indexes 0 to 9
 * get hand-written company profiles. Later indexes are composed from a line name, a name part and
 * the index, drawn from the caller's DeterministicRandom so that a given seed yields the same
 * companies. The lookup functions return references to function-local statics, built on the first
 * call and never changed.
 */
#include "DemoCatalog.h"

namespace server::demo {

namespace {

// The enumerators double as indexes: kLineNames and tradeLines() list their entries in this order,
// Bakery first and PetShop last, and LineCount, ten, is their shared length. A new line needs an
// entry at the same position in both tables.
enum Line { Bakery, Grocery, Pharmacy, Butcher, Emporium, IceCream, Stationery, Produce, SnackBar, PetShop, LineCount };

// Name prefixes for composed companies, one per Line enumerator in order; companyProfile indexes
// this list by the drawn line.
const std::vector<std::string> kLineNames = {"Panificadora", "Mercadinho", "Drogaria", "Açougue", "Empório",
                                             "Sorveteria", "Papelaria", "Hortifrúti", "Lanchonete", "Pet Shop"};

// Twenty second parts for composed names. random.pick may give several composed companies the same
// part, and the index appended after it keeps their names apart.
const std::vector<std::string> kNameParts = {
    "São Jorge", "Bom Preço", "Nossa Senhora Aparecida", "Dois Irmãos", "Sabor da Vila", "Estrela do Sul",
    "Boa Esperança", "Central", "Real", "Santa Luzia", "Jardim América", "Conceição", "Ipê Amarelo", "Paraíso",
    "Vitória", "Primavera", "Ouro Verde", "Família Araújo", "Recanto", "São Benedito"};

// Hand-written profiles for indexes 0 to 9. The third field is the Line and the fourth an index
// into places(); across the ten rows, each line and each place index from 0 to 9 appears exactly
// once. Several names hold non-ASCII letters, an apostrophe or '&'.
const std::vector<CompanyProfile> kFixedProfiles = {
    {"Panificadora São José", "Panificadora São José de Pinheiros Ltda", Bakery, 0},
    {"Mercadinho D'Ávila", "D'Ávila Comércio de Alimentos Ltda", Grocery, 5},
    {"Drogaria Saúde & Vida", "Saúde & Vida Drogaria e Perfumaria Ltda", Pharmacy, 1},
    {"Açougue Boi de Ouro", "Casa de Carnes Boi de Ouro Ltda", Butcher, 7},
    {"Empório Três Irmãos", "Três Irmãos Empório de Secos e Molhados Ltda", Emporium, 2},
    {"Sorveteria Pinguim Polar", "Pinguim Polar Sorvetes Ltda", IceCream, 3},
    {"Papelaria Lápis de Cor", "Lápis de Cor Papelaria e Presentes Ltda", Stationery, 6},
    {"Hortifrúti Colheita Boa", "Colheita Boa Hortifrutigranjeiros Ltda", Produce, 8},
    {"Lanchonete Sabor Caseiro", "Sabor Caseiro Lanchonete e Restaurante Ltda", SnackBar, 4},
    {"Pet Shop Amigo Fiel", "Amigo Fiel Comércio de Artigos para Animais Ltda", PetShop, 9},
};

}  // namespace

const std::vector<Place>& places() {
    // Ten places; the last field is true for the five with "SP" and false for the rest. Profiles
    // store a position in this list, so reordering it moves existing companies to other places.
    static const std::vector<Place> kPlaces = {
        {"35", "SP", "São Paulo", "3550308", "054", "11", true},
        {"35", "SP", "Campinas", "3509502", "130", "19", true},
        {"35", "SP", "Santos", "3548500", "110", "13", true},
        {"35", "SP", "Ribeirão Preto", "3543402", "140", "16", true},
        {"35", "SP", "Sorocaba", "3552205", "180", "15", true},
        {"41", "PR", "Curitiba", "4106902", "800", "41", false},
        {"41", "PR", "Londrina", "4113700", "860", "43", false},
        {"31", "MG", "Belo Horizonte", "3106200", "301", "31", false},
        {"31", "MG", "Uberlândia", "3170206", "384", "34", false},
        {"33", "RJ", "Niterói", "3303302", "240", "21", false},
    };
    return kPlaces;
}

const std::vector<TradeLine>& tradeLines() {
    // Items per Line in enum order: eight each for Bakery and Grocery, and five or six for the
    // other lines. In every item the last flag is true exactly where the unit is "KG". Names mix
    // upper-case and mixed-case spellings, and some contain '%' or ','.
    static const std::vector<TradeLine> kLines = {
        {{{"PÃO FRANCÊS KG", "19059090", "KG", 1689, "5102", true},
          {"Pão de queijo mineiro", "19059090", "UN", 350, "5102", false},
          {"CAFE COADO 200ML", "21011110", "UN", 450, "5102", false},
          {"Bolo de fubá c/ goiabada", "19059090", "UN", 2290, "5102", false},
          {"Sonho de creme", "19059090", "UN", 590, "5102", false},
          {"LEITE INTEGRAL 1L", "04012010", "UN", 549, "5405", false},
          {"Presunto fatiado KG", "16024900", "KG", 3990, "5405", true},
          {"Refrigerante guaraná 2L", "22021000", "UN", 899, "5405", false}}},
        {{{"ARROZ TIPO 1 5KG", "10063021", "UN", 2790, "5102", false},
          {"Feijão carioca 1kg", "07133319", "UN", 879, "5102", false},
          {"AÇÚCAR REFINADO 1KG", "17019900", "UN", 489, "5102", false},
          {"Óleo de soja 900ml", "15079011", "UN", 699, "5102", false},
          {"Café torrado e moído 500g", "09012100", "UN", 1790, "5102", false},
          {"MACARRÃO ESPAGUETE 500G", "19021900", "UN", 429, "5102", false},
          {"Sabão em pó 1,6kg", "34022000", "UN", 2190, "5405", false},
          {"Cerveja lata 350ml", "22030000", "UN", 399, "5405", false}}},
        {{{"DIPIRONA 500MG C/10", "30049099", "UN", 589, "5405", false},
          {"Protetor solar FPS 50 120ml", "33049910", "UN", 5490, "5405", false},
          {"Fralda infantil G c/ 30", "96190000", "UN", 6290, "5405", false},
          {"VITAMINA C 1G C/10 EFERV", "30045090", "UN", 2199, "5405", false},
          {"Escova dental macia", "96032100", "UN", 1290, "5405", false},
          {"Álcool em gel 70% 500ml", "38089419", "UN", 1149, "5102", false}}},
        {{{"PICANHA BOVINA KG", "02013000", "KG", 7990, "5102", true},
          {"Alcatra bovina kg", "02013000", "KG", 4490, "5102", true},
          {"LINGUIÇA TOSCANA KG", "16010000", "KG", 2690, "5102", true},
          {"Frango inteiro congelado kg", "02071200", "KG", 1390, "5102", true},
          {"Carvão vegetal 4kg", "44029000", "UN", 2490, "5102", false},
          {"Costela suína kg", "02031900", "KG", 2990, "5102", true}}},
        {{{"Queijo minas frescal kg", "04061090", "KG", 4290, "5102", true},
          {"AZEITE EXTRA VIRGEM 500ML", "15091000", "UN", 4590, "5102", false},
          {"Castanha-do-pará 200g", "08012200", "UN", 2890, "5102", false},
          {"Doce de leite artesanal 400g", "19019020", "UN", 1890, "5102", false},
          {"Vinho tinto seco 750ml", "22042100", "UN", 5990, "5405", false},
          {"BACALHAU DESFIADO KG", "03056200", "KG", 8990, "5102", true}}},
        {{{"Sorvete de açaí 2L", "21050010", "UN", 3490, "5405", false},
          {"PICOLÉ DE LIMÃO", "21050010", "UN", 450, "5405", false},
          {"Sorvete self-service kg", "21050010", "KG", 6990, "5405", true},
          {"Casquinha dupla", "21050010", "UN", 1100, "5405", false},
          {"Milk-shake de morango 500ml", "21050010", "UN", 1800, "5405", false}}},
        {{{"CADERNO UNIVERSITÁRIO 10 MAT", "48202000", "UN", 2990, "5102", false},
          {"Caneta esferográfica azul", "96081000", "UN", 250, "5102", false},
          {"Lápis de cor c/ 24", "96091000", "UN", 2490, "5102", false},
          {"Papel sulfite A4 500 fls", "48025610", "UN", 3290, "5102", false},
          {"Cola branca 90g", "35069190", "UN", 590, "5102", false},
          {"Mochila escolar", "42029200", "UN", 11990, "5102", false}}},
        {{{"BANANA PRATA KG", "08039000", "KG", 599, "5102", true},
          {"Tomate italiano kg", "07020000", "KG", 899, "5102", true},
          {"Alface crespa maço", "07051900", "UN", 350, "5102", false},
          {"MAÇÃ GALA KG", "08081000", "KG", 1099, "5102", true},
          {"Batata inglesa kg", "07019000", "KG", 549, "5102", true},
          {"Ovos brancos dz", "04072100", "UN", 1290, "5102", false}}},
        {{{"X-SALADA", "21069090", "UN", 2200, "5102", false},
          {"Coxinha de frango", "21069090", "UN", 750, "5102", false},
          {"Suco natural de laranja 500ml", "20091900", "UN", 990, "5102", false},
          {"PF FRANGO GRELHADO", "21069090", "UN", 2890, "5102", false},
          {"Pastel de carne", "21069090", "UN", 890, "5102", false},
          {"Água mineral 500ml", "22011000", "UN", 350, "5405", false}}},
        {{{"RAÇÃO CÃES ADULTOS 15KG", "23091000", "UN", 18990, "5102", false},
          {"Areia sanitária gatos 4kg", "25081000", "UN", 2290, "5102", false},
          {"Petisco bifinho 65g", "23091000", "UN", 890, "5102", false},
          {"Coleira antipulgas", "30049099", "UN", 7490, "5405", false},
          {"Banho e tosa porte médio", "96020090", "UN", 8000, "5102", false}}},
    };
    return kLines;
}

const std::vector<std::string>& streets() {
    // Twelve street names, some with non-ASCII letters.
    static const std::vector<std::string> kStreets = {
        "Rua Teodoro Sampaio", "Avenida Brasil", "Rua XV de Novembro", "Rua Sete de Setembro",
        "Avenida Getúlio Vargas", "Rua Marechal Deodoro", "Rua Tiradentes", "Avenida Independência",
        "Rua Dom Pedro II", "Travessa São Francisco", "Rua das Acácias", "Alameda dos Ipês"};
    return kStreets;
}

const std::vector<std::string>& districts() {
    static const std::vector<std::string> kDistricts = {"Centro", "Pinheiros", "Vila Nova", "Jardim Paulista",
                                                        "Boa Vista", "Santa Cecília", "Bela Vista", "São Cristóvão"};
    return kDistricts;
}

const std::vector<std::string>& closingNotes() {
    // Four notes; the last one contains '&'.
    static const std::vector<std::string> kNotes = {"Obrigado pela preferência! Volte sempre.",
                                                    "Troca somente com apresentação deste cupom.",
                                                    "Atendimento: seg a sáb das 7h às 21h.",
                                                    "Siga-nos nas redes sociais & ganhe descontos."};
    return kNotes;
}

CompanyProfile companyProfile(int index, DeterministicRandom& random) {
    // Fixed profiles return before any draw, so the first ten indexes leave the random sequence
    // untouched.
    if (index < static_cast<int>(kFixedProfiles.size())) return kFixedProfiles[static_cast<std::size_t>(index)];
    // The draws come in a fixed order: line, then name part, then place. Reordering them or adding
    // a draw changes every later composed company for the same seed.
    const int line = static_cast<int>(random.between(0, LineCount - 1));
    const std::string part = random.pick(kNameParts);
    // The number keeps composed names apart from each other.
    const std::string trade = kLineNames[static_cast<std::size_t>(line)] + " " + part + " " + std::to_string(index);
    // The place is drawn with bounds 0 and places().size() - 1, the same range the fixed profiles
    // use.
    return {trade, trade + " Ltda", line, static_cast<int>(random.between(0, static_cast<int>(places().size()) - 1))};
}

}  // namespace server::demo
