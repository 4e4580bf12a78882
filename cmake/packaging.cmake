# Installing, and the release packages that cpack makes of a build: a .deb
# from the Linux build, a .zip from the Windows one.
include(GNUInstallDirs)
if(WIN32)
  # The .zip: the program, the README with its picture, the licence, the
  # manual as text where groff can make it, and the page where it is given
  # (-DIPS_PAGE=path/to/ips-headerless.html), side by side.
  install(TARGETS ips-headerless ips-header-check ips-apply RUNTIME DESTINATION .)
  install(FILES README.md LICENSE DESTINATION .)
  install(FILES web/screenshot.png DESTINATION web)
  find_program(GROFF groff)
  if(GROFF)
    foreach(page ips-headerless ips-header-check ips-apply)
      add_custom_command(OUTPUT ${page}.txt
                         COMMAND ${GROFF} -man -Tascii -P-cbou ${PROJECT_SOURCE_DIR}/man/${page}.1 > ${page}.txt
                         DEPENDS man/${page}.1 VERBATIM)
      list(APPEND manuals ${PROJECT_BINARY_DIR}/${page}.txt)
    endforeach()
    add_custom_target(manual ALL DEPENDS ${manuals})
    install(FILES ${manuals} DESTINATION .)
  else()
    message(STATUS "The .zip has no manual: groff was not found (on Debian: apt-get install groff-base)")
  endif()
  set(IPS_PAGE "" CACHE FILEPATH "The web page, to put in the .zip")
  if(IPS_PAGE)
    install(FILES ${IPS_PAGE} DESTINATION .)
  endif()
  set(CPACK_GENERATOR ZIP)
  set(CPACK_SYSTEM_NAME windows-x86_64)
else()
  install(TARGETS ips-headerless ips-header-check ips-apply RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
  # As Debian has them: the manual pages and the changelog compressed with
  # gzip -9n (no name or time inside, so that the same text gives the same
  # bytes), the licence as copyright beside the changelog.
  find_program(GZIP gzip REQUIRED)
  foreach(text man/ips-headerless.1 man/ips-header-check.1 man/ips-apply.1 cmake/changelog.Debian)
    get_filename_component(name ${text} NAME)
    add_custom_command(OUTPUT ${name}.gz COMMAND ${GZIP} -9n -c ${PROJECT_SOURCE_DIR}/${text} > ${name}.gz
                       DEPENDS ${text} VERBATIM)
    list(APPEND compressed ${PROJECT_BINARY_DIR}/${name}.gz)
  endforeach()
  add_custom_target(compressed ALL DEPENDS ${compressed})
  install(FILES ${PROJECT_BINARY_DIR}/ips-headerless.1.gz ${PROJECT_BINARY_DIR}/ips-header-check.1.gz
          ${PROJECT_BINARY_DIR}/ips-apply.1.gz
          DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
  install(FILES LICENSE DESTINATION ${CMAKE_INSTALL_DOCDIR} RENAME copyright)
  install(FILES ${PROJECT_BINARY_DIR}/changelog.Debian.gz DESTINATION ${CMAKE_INSTALL_DOCDIR})
  set(CPACK_GENERATOR DEB)
  # ips-header-check loads libarchive only to read a 7z or rar, so the
  # package's Depends, taken from what the programs link, do not name it.
  set(CPACK_DEBIAN_PACKAGE_RECOMMENDS libarchive13)
  set(CPACK_STRIP_FILES ON)
endif()

set(CPACK_PACKAGE_VENDOR "The ips-headerless authors")
set(CPACK_PACKAGE_CONTACT "The ips-headerless authors <ips-headerless@example.org>")
set(CPACK_RESOURCE_FILE_LICENSE ${PROJECT_SOURCE_DIR}/LICENSE)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
# The package's own revision of the program's version: packaged here, not
# a Debian native package, and so its changelog is changelog.Debian.gz.
set(CPACK_DEBIAN_PACKAGE_RELEASE 1)
set(CPACK_DEBIAN_PACKAGE_SECTION utils)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# Lines of at most 80 characters, as lintian asks. lintian has no warning
# or error for the package; its notes of --display-info stay: the .comment
# section (the compiler's name, 40 bytes) that strip as cpack calls it
# keeps, and no bind-now or fortified functions, the flags that Debian's
# own builds add (dpkg-buildflags) and this build leaves to the compiler's
# defaults.
set(CPACK_PACKAGE_DESCRIPTION "Many IPS patches for ROM images were made for a copy of the file that
carries a 512-byte header. ips-headerless moves every record of such a patch
512 bytes toward the start, clips or drops what falls inside the header, and
writes a complete patch for the headerless file, with a report of what
happened to each record. ips-header-check tells from a patch's own evidence
whether it was made for a ROM with the header, and whether a ROM is the one
its release names. ips-apply applies a patch to a ROM with the header fitted,
into a new file that keeps the ROM's form. Licence: MIT.")
include(CPack)
