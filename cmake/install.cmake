# Installation: header, library, programs, pkg-config file, CMake package, manual pages and completions.
include(CMakePackageConfigHelpers)

install(FILES lib/tessel.h DESTINATION ${CMAKE_INSTALL_INCLUDEDIR})
install(FILES lib/tessel_registers.h DESTINATION ${CMAKE_INSTALL_INCLUDEDIR})
install(TARGETS tessel EXPORT TesselTargets
        LIBRARY DESTINATION ${CMAKE_INSTALL_LIBDIR}
        INCLUDES DESTINATION ${CMAKE_INSTALL_INCLUDEDIR})
install(EXPORT TesselTargets NAMESPACE Tessel:: DESTINATION ${CMAKE_INSTALL_LIBDIR}/cmake/Tessel)
configure_package_config_file(cmake/TesselConfig.cmake.in ${CMAKE_BINARY_DIR}/TesselConfig.cmake
                              INSTALL_DESTINATION ${CMAKE_INSTALL_LIBDIR}/cmake/Tessel)
write_basic_package_version_file(${CMAKE_BINARY_DIR}/TesselConfigVersion.cmake COMPATIBILITY SameMajorVersion)
install(FILES ${CMAKE_BINARY_DIR}/TesselConfig.cmake ${CMAKE_BINARY_DIR}/TesselConfigVersion.cmake
        DESTINATION ${CMAKE_INSTALL_LIBDIR}/cmake/Tessel)
# The pkg-config file lies in ${libdir}/pkgconfig, which is two or three levels below the prefix
# (lib/pkgconfig, or lib/x86_64-linux-gnu/pkgconfig on a multiarch /usr).
file(RELATIVE_PATH TESSEL_PC_TO_PREFIX ${CMAKE_INSTALL_FULL_LIBDIR}/pkgconfig ${CMAKE_INSTALL_PREFIX})
string(REGEX REPLACE "/$" "" TESSEL_PC_TO_PREFIX "${TESSEL_PC_TO_PREFIX}")
configure_file(cmake/tessel.pc.in ${CMAKE_BINARY_DIR}/tessel.pc @ONLY)
install(FILES ${CMAKE_BINARY_DIR}/tessel.pc DESTINATION ${CMAKE_INSTALL_LIBDIR}/pkgconfig)
install(TARGETS tesselsim RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
get_property(tessel_programs GLOBAL PROPERTY TESSEL_PROGRAMS)
if(tessel_programs)
  install(TARGETS ${tessel_programs} RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
endif()
# The udev rule that gives the group "tessel" access to a real board's sysfs files; udev reads
# rules from <prefix>/lib/udev/rules.d for /usr and /usr/local alike.
install(FILES udev/70-tessel.rules DESTINATION lib/udev/rules.d)
# A manual page for every program, and bash completion for tesselctl and tesselsim (loaded by
# bash-completion when the command is first completed).
file(GLOB tessel_man_pages ${PROJECT_SOURCE_DIR}/man/*.1)
install(FILES ${tessel_man_pages} DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
install(FILES completion/tesselctl completion/tesselsim
        DESTINATION ${CMAKE_INSTALL_DATAROOTDIR}/bash-completion/completions)
