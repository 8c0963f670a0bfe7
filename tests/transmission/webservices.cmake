# Web-service address table, SOAP client, batch and receipt steps.
vo_add_test(tst_selecionarwebservices SOURCES ${CMAKE_CURRENT_LIST_DIR}/tst_selecionarwebservices.cpp LIBS transmission)
vo_add_test(tst_respostasoap SOURCES ${CMAKE_CURRENT_LIST_DIR}/tst_respostasoap.cpp LIBS transmission)

include(${CMAKE_SOURCE_DIR}/tests/support/sefaz/SefazDouble.cmake)
set(vo_ambiente ${CMAKE_CURRENT_LIST_DIR}/AmbienteTransmissao.cpp ${CMAKE_CURRENT_LIST_DIR}/AmbienteTransmissao.h)
vo_add_sefaz_test(tst_transmissao SOURCES ${CMAKE_CURRENT_LIST_DIR}/tst_transmissao.cpp ${vo_ambiente}
                  LIBS transmission messages vo_test_certs Qt6::Network)
vo_add_sefaz_test(tst_servicosnfe SOURCES ${CMAKE_CURRENT_LIST_DIR}/tst_servicosnfe.cpp ${vo_ambiente}
                  LIBS transmission messages vo_test_certs Qt6::Network)
# The cause under every failure message of the sending and signing steps.
vo_add_sefaz_test(tst_causasfalha SOURCES ${CMAKE_CURRENT_LIST_DIR}/tst_causasfalha.cpp ${vo_ambiente}
                  ${CMAKE_CURRENT_LIST_DIR}/signing/SeletorRoteirizado.h
                  LIBS transmission messages vo_test_certs Qt6::Network)
# The post handed to the waiting service.
vo_add_sefaz_test(tst_esperapost SOURCES ${CMAKE_CURRENT_LIST_DIR}/tst_esperapost.cpp ${vo_ambiente}
                  LIBS transmission messages vo_test_certs Qt6::Network)
