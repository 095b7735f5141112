# The Debian package made from the build: `cpack -G DEB` in the build folder
# (or `cmake --build build --target package`) writes
# vozerudiv_<version>_<arch>.deb, which `apt install ./vozerudiv_...deb`
# installs with what it links against. It is the package the program's
# upgrade installs: named "vozerudiv" and at the program's own version, as
# the upgrade requires of a package the server announces
# (VozeRudiv/program/upgrade). The Evolution module is a package of its
# own (vozerudiv-evolution): it links Evolution's libraries, which the
# program itself never needs.
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME vozerudiv)
set(CPACK_PACKAGE_VENDOR "VozeRudiv")
set(CPACK_PACKAGE_VERSION "${VOZERUDIV_CLIENT_VERSION}")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "Softphone: calls, presence and chat with your company's telephony server")
set(CPACK_PACKAGE_DESCRIPTION
    "VozeRudiv is a desktop client of a company telephony server: calls over SIP with\n"
    "hold, transfer and conferences, the colleagues' presence, chat and SMS, the call\n"
    "log and voicemail, and the server's web pages.")
string(REPLACE ";" "" CPACK_PACKAGE_DESCRIPTION "${CPACK_PACKAGE_DESCRIPTION}")
set(CPACK_PACKAGE_CONTACT "VozeRudiv maintainers <maintainers@vozerudiv.invalid>")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION comm)
# What the program links against, found by dpkg-shlibdeps in the built
# files (cmake/PackagePrepare.cmake adds it to each package's Depends);
# beside it what the program runs: dpkg-deb reads an upgrade package,
# xdg-utils opens links and registers the call-link handler. CPack's own
# shlibdeps step is off (PackagePrepare.cmake says why); without it CPack
# no longer adds its postinst and postrm that ran ldconfig, which it did for
# any shared object under usr/lib: the program's modules are in a folder of
# its own (usr/lib/vozerudiv), which ldconfig never reads.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS OFF)
set(CPACK_DEBIAN_PROGRAM_PACKAGE_DEPENDS "dpkg, xdg-utils")
# The sound server, the system's software tool (the upgrade installs through
# PackageKit), the address books' service, the accessibility bus.
set(CPACK_DEBIAN_PROGRAM_PACKAGE_RECOMMENDS "pulseaudio | pipewire-pulse, packagekit, evolution-data-server, at-spi2-core")
set(CPACK_DEB_COMPONENT_INSTALL ON)
set(CPACK_DEBIAN_PROGRAM_PACKAGE_NAME vozerudiv)
set(CPACK_DEBIAN_PROGRAM_FILE_NAME DEB-DEFAULT)
set(CPACK_COMPONENTS_ALL program)
if(TARGET module-vozerudiv)
  list(APPEND CPACK_COMPONENTS_ALL evolution)
  set(CPACK_DEBIAN_EVOLUTION_PACKAGE_NAME vozerudiv-evolution)
  set(CPACK_DEBIAN_EVOLUTION_FILE_NAME DEB-DEFAULT)
  set(CPACK_DEBIAN_EVOLUTION_PACKAGE_DEPENDS "vozerudiv (= ${VOZERUDIV_CLIENT_VERSION}), evolution")
  set(CPACK_COMPONENT_EVOLUTION_DESCRIPTION "The call bar of VozeRudiv in the Evolution mail client")
endif()
set(CPACK_COMPONENT_PROGRAM_DESCRIPTION "${CPACK_PACKAGE_DESCRIPTION}")
# A user's package carries the symbol tables (a crash report names its
# functions from them) but no line tables: a third of the size.
set(CPACK_STRIP_FILES OFF)
set(CPACK_PRE_BUILD_SCRIPTS ${CMAKE_CURRENT_LIST_DIR}/PackagePrepare.cmake)
include(CPack)
