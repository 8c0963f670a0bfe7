# The local SMTP sink for tests: vo_add_smtp_test(<name> SOURCES ... LIBS ...)
# is a vo_add_test that may start the sink; its STARTTLS certificate is the
# server certificate of the tax-authority double's test PKI.
include(${CMAKE_SOURCE_DIR}/tests/support/sefaz/SefazDouble.cmake)
function(vo_add_smtp_test name)
  cmake_parse_arguments(T "" "" "SOURCES;LIBS;LABELS" ${ARGN})
  set(VO_SMTP_DIR ${CMAKE_SOURCE_DIR}/tests/support/smtp)
  vo_add_test(${name} SOURCES ${T_SOURCES} ${VO_SMTP_DIR}/SmtpSink.cpp ${VO_SMTP_DIR}/SmtpSink.h
              ${VO_SMTP_DIR}/LeitorEmail.cpp ${VO_SMTP_DIR}/LeitorEmail.h
              LIBS ${T_LIBS} LABELS smtp ${T_LABELS})
  set_property(TEST ${name} APPEND PROPERTY ENVIRONMENT
    "VO_SEFAZ_PKI=${CMAKE_BINARY_DIR}/tests/sefaz-pki;VO_SMTP_SINK=${VO_SMTP_DIR}/smtp_sink.py")
  set_tests_properties(${name} PROPERTIES FIXTURES_REQUIRED sefaz_pki)
endfunction()
