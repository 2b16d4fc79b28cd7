# viru_test_every_target(<test executables...>): runs each test executable of libViru
# once more per vector target below the widest one, with the library's choice capped
# there by the hosts' own switch, VIRU_SIMD (test names get the suffix .scalar or .sse2).
# The plain run keeps the choice a host would get, which on a CPU with AVX2 is AVX2.
function(viru_test_every_target)
  foreach(name IN LISTS ARGN)
    foreach(target scalar sse2)
      gtest_discover_tests(${name} TEST_SUFFIX .${target} DISCOVERY_TIMEOUT 60
                           PROPERTIES TIMEOUT 120 LABELS ${PROJECT_TEST_LABELS}
                                      ENVIRONMENT VIRU_SIMD=${target})
    endforeach()
  endforeach()
endfunction()
