# Certificate choice, picker logic and XML signing.
vo_add_test(tst_escolhercertificado SOURCES signing/tst_escolhercertificado.cpp signing/SeletorRoteirizado.h
            LIBS transmission vo_test_certs)
vo_add_test(tst_assinatura SOURCES signing/tst_assinatura.cpp signing/SeletorRoteirizado.h
            LIBS transmission vo_test_certs)
