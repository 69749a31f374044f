# The summary window with the CF-e reader and its two in-memory tables.
add_library(qzt_resumo STATIC
  ${CMAKE_CURRENT_LIST_DIR}/UnResumo.cpp
  ${CMAKE_CURRENT_LIST_DIR}/UnResumo.h
  ${CMAKE_CURRENT_LIST_DIR}/forms/UnResumo.ui)
set(resumoAutogenDir ${CMAKE_CURRENT_BINARY_DIR}/qzt_resumo_autogen)
set_target_properties(qzt_resumo PROPERTIES
  AUTOUIC ON
  AUTOMOC ON
  AUTOUIC_SEARCH_PATHS ${CMAKE_CURRENT_LIST_DIR}/forms
  AUTOGEN_BUILD_DIR ${resumoAutogenDir})
# UnResumo.h includes the generated ui_UnResumo.h, so users of the window see
# the generated headers too.
get_property(resumoMultiConfig GLOBAL PROPERTY GENERATOR_IS_MULTI_CONFIG)
if(resumoMultiConfig)
  target_include_directories(qzt_resumo PUBLIC ${resumoAutogenDir}/include_$<CONFIG>)
else()
  target_include_directories(qzt_resumo PUBLIC ${resumoAutogenDir}/include)
endif()
target_include_directories(qzt_resumo PUBLIC ${CMAKE_CURRENT_LIST_DIR})
target_link_libraries(qzt_resumo PUBLIC qzt_ui qzt_data qzt_xml qzt_rtl Qt6::Widgets)
