# cpp-httplib for the local fake servers of the tests. Debian's package is a
# compiled library built with OpenSSL; its pkg-config flags switch on the
# HTTPS server in the header.
pkg_check_modules(CPP_HTTPLIB REQUIRED IMPORTED_TARGET cpp-httplib)

# The test-support library is defined after the modules' files are read.
function(zarvo_link_fake_servers)
  target_link_libraries(zarvo_test_support PUBLIC PkgConfig::CPP_HTTPLIB)
endfunction()
cmake_language(DEFER CALL zarvo_link_fake_servers)
