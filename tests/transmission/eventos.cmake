# Correction letter, cancellation, number voiding and service status against
# the local double, with a real database.
include(${CMAKE_SOURCE_DIR}/tests/support/sefaz/SefazDouble.cmake)
set(vo_cenario_eventos ${CMAKE_CURRENT_LIST_DIR}/eventos/CenarioEventos.cpp
    ${CMAKE_CURRENT_LIST_DIR}/eventos/CenarioEventos.h ${CMAKE_CURRENT_LIST_DIR}/AmbienteTransmissao.cpp
    ${CMAKE_CURRENT_LIST_DIR}/AmbienteTransmissao.h)
foreach(t tst_eventos tst_inutilizacao tst_statusservico)
  vo_add_sefaz_test(${t} SOURCES ${CMAKE_CURRENT_LIST_DIR}/eventos/${t}.cpp ${vo_cenario_eventos}
                    LIBS transmission messages vo_test_certs vo_test_geracao vo_test_xml Qt6::Network)
endforeach()
