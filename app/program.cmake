# The windows and the program QZT_XML. The windows live in a library of their
# own so the tests drive the very same code the program runs.
add_library(qzt_windows STATIC
  ${CMAKE_CURRENT_LIST_DIR}/UnMain.cpp
  ${CMAKE_CURRENT_LIST_DIR}/UnAtualizarSistema.cpp
  ${CMAKE_CURRENT_LIST_DIR}/UnNovaVersao.cpp
  ${CMAKE_CURRENT_LIST_DIR}/forms/app_forms.qrc)
set_target_properties(qzt_windows PROPERTIES AUTOUIC_SEARCH_PATHS ${CMAKE_CURRENT_LIST_DIR}/forms)
target_include_directories(qzt_windows PUBLIC ${CMAKE_CURRENT_LIST_DIR}
  ${CMAKE_CURRENT_BINARY_DIR}/qzt_windows_autogen/include)
target_compile_definitions(qzt_windows PRIVATE QZT_SERVER_HOST="${QZT_SERVER_HOST}")
target_link_libraries(qzt_windows PUBLIC qzt_proxy qzt_cfop_totals qzt_resumo qzt_report qzt_data qzt_nfe
  qzt_ui qzt_rtl Qt6::Widgets)

add_executable(QZT_XML ${CMAKE_CURRENT_LIST_DIR}/QZT_XML.cpp)
target_link_libraries(QZT_XML PRIVATE qzt_windows)
