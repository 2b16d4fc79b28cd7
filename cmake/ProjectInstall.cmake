# What `cmake --install` puts in place: the four shared libraries that hosts load, with
# versioned sonames, and their public headers (GNUInstallDirs: lib/ and include/ under
# the prefix). The static cores, tests, benchmarks, examples and the test ALSA plugin are
# build-tree tools and are not installed.
include(GNUInstallDirs)

set(PROJECT_INSTALLED_LIBRARIES viru albumize upload phonora)
set(PROJECT_PUBLIC_HEADERS
    ${PROJECT_SOURCE_DIR}/resample/include/viru.h
    ${PROJECT_SOURCE_DIR}/album/include/albumize.h
    ${PROJECT_SOURCE_DIR}/upload/include/upload.h
    ${PROJECT_SOURCE_DIR}/audio/include/phonora.h)

# libViru.so -> libViru.so.1 (the soname) -> libViru.so.1.0.0, from the project's version.
set_target_properties(${PROJECT_INSTALLED_LIBRARIES} PROPERTIES
  VERSION ${PROJECT_VERSION}
  SOVERSION ${PROJECT_VERSION_MAJOR})

install(TARGETS ${PROJECT_INSTALLED_LIBRARIES} LIBRARY DESTINATION ${CMAKE_INSTALL_LIBDIR})
install(FILES ${PROJECT_PUBLIC_HEADERS} DESTINATION ${CMAKE_INSTALL_INCLUDEDIR})
