# Totals per CFOP of the loaded NF-e documents: plain routines of the main
# window's module, in a library of their own so they are tested alone.
add_library(qzt_cfop_totals STATIC ${CMAKE_CURRENT_LIST_DIR}/UnMainTotaisCFOP.cpp)
target_include_directories(qzt_cfop_totals PUBLIC ${CMAKE_CURRENT_LIST_DIR})
target_link_libraries(qzt_cfop_totals PUBLIC qzt_nfe qzt_rtl)
