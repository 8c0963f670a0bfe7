# NF-e generation: access key, numbering, the invoice reader and the document.
vo_add_test(tst_chaveacesso SOURCES geracao/tst_chaveacesso.cpp LIBS transmission)
add_library(vo_test_geracao STATIC geracao/BancoGeracao.cpp geracao/BancoGeracao.h geracao/CenarioGeracao.cpp
                                   geracao/CenarioGeracao.h)
target_link_libraries(vo_test_geracao PUBLIC vo_test_db vo_test_support transmission)
vo_add_test(tst_proximonumero SOURCES geracao/tst_proximonumero.cpp LIBS vo_test_geracao)
vo_add_test(tst_gerarxmlnfe SOURCES geracao/tst_gerarxmlnfe.cpp LIBS vo_test_geracao vo_test_xml vo_test_certs)
vo_add_test(tst_geracaocasos SOURCES geracao/tst_geracaocasos.cpp LIBS vo_test_geracao vo_test_xml)
vo_add_test(tst_geracaototais SOURCES geracao/tst_geracaototais.cpp LIBS vo_test_geracao vo_test_xml
            vo_test_certs)
