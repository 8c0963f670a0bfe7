# Web-service address table, SOAP client, batch and receipt steps.
vo_add_test(tst_selecionarwebservices SOURCES ${CMAKE_CURRENT_LIST_DIR}/tst_selecionarwebservices.cpp LIBS transmission)
vo_add_test(tst_respostasoap SOURCES ${CMAKE_CURRENT_LIST_DIR}/tst_respostasoap.cpp LIBS transmission)
