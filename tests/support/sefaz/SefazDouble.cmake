# The local tax-authority double for tests: the certificate fixture and a
# helper that adds a test using the double.
set(VO_SEFAZ_PKI ${CMAKE_BINARY_DIR}/tests/sefaz-pki)
set(VO_SEFAZ_DIR ${CMAKE_SOURCE_DIR}/tests/support/sefaz)

# Makes the server certificates once per build tree; the clients are those of
# the build's test certificates (tests/support/certs).
# Included from several folders: the fixture is added once.
get_property(vo_sefaz_fixture GLOBAL PROPERTY VO_SEFAZ_FIXTURE)
if(NOT vo_sefaz_fixture)
  set_property(GLOBAL PROPERTY VO_SEFAZ_FIXTURE ON)
  add_test(NAME sefaz_pki COMMAND sh ${VO_SEFAZ_DIR}/make-pki.sh ${VO_SEFAZ_PKI} ${CMAKE_BINARY_DIR}/tests/certs)
  set_tests_properties(sefaz_pki PROPERTIES FIXTURES_SETUP sefaz_pki TIMEOUT 120)
endif()

# vo_add_sefaz_test(<name> SOURCES ... LIBS ...): a vo_add_test that starts the double.
function(vo_add_sefaz_test name)
  cmake_parse_arguments(T "" "" "SOURCES;LIBS;LABELS" ${ARGN})
  set(VO_SEFAZ_DIR ${CMAKE_SOURCE_DIR}/tests/support/sefaz)
  set(VO_SEFAZ_PKI ${CMAKE_BINARY_DIR}/tests/sefaz-pki)
  vo_add_test(${name} SOURCES ${T_SOURCES} ${VO_SEFAZ_DIR}/SefazDouble.cpp LIBS ${T_LIBS} LABELS sefaz ${T_LABELS})
  set_property(TEST ${name} APPEND PROPERTY ENVIRONMENT
    "VO_SEFAZ_PKI=${VO_SEFAZ_PKI};VO_SEFAZ_DOUBLE=${VO_SEFAZ_DIR}/sefaz_double.py")
  set_tests_properties(${name} PROPERTIES FIXTURES_REQUIRED sefaz_pki)
endfunction()
