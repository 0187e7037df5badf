# Manual pages, shell completion, Debian documentation files and the .deb package (CPack).
# The package is made from the install rules: `cmake --install` lays out exactly what it holds.
include(GNUInstallDirs)

# Manual pages: scdoc sources in docs/man, turned into gzipped roff at build time.
find_program(SCDOC scdoc REQUIRED)
find_program(GZIP gzip REQUIRED)
set(TOLVAREN_MANUALS tolvaren.1 tolvaren-cli.1)
set(manual_outputs)
foreach(manual ${TOLVAREN_MANUALS})
  set(source ${PROJECT_SOURCE_DIR}/docs/man/${manual}.scd)
  set(output ${CMAKE_BINARY_DIR}/man/${manual}.gz)
  add_custom_command(
    OUTPUT ${output}
    COMMAND ${CMAKE_COMMAND} -E make_directory ${CMAKE_BINARY_DIR}/man
    COMMAND sh -c "\"${SCDOC}\" < \"${source}\" | \"${GZIP}\" -9n > \"${output}\""
    DEPENDS ${source}
    COMMENT "Manual page ${manual}"
    VERBATIM)
  list(APPEND manual_outputs ${output})
  install(FILES ${output} DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
endforeach()
# The same pages in Chinese (docs/man/zh_CN), which man shows under a Chinese locale. groff
# breaks lines between Chinese characters only when told: line-breaks.roff goes in after .TH.
set(line_breaks ${PROJECT_SOURCE_DIR}/docs/man/zh_CN/line-breaks.roff)
foreach(manual ${TOLVAREN_MANUALS})
  set(source ${PROJECT_SOURCE_DIR}/docs/man/zh_CN/${manual}.scd)
  set(output ${CMAKE_BINARY_DIR}/man/zh_CN/${manual}.gz)
  add_custom_command(
    OUTPUT ${output}
    COMMAND ${CMAKE_COMMAND} -E make_directory ${CMAKE_BINARY_DIR}/man/zh_CN
    COMMAND sh -c "\"${SCDOC}\" < \"${source}\" | sed '/^\\.TH /r ${line_breaks}' | \"${GZIP}\" -9n > \"${output}\""
    DEPENDS ${source} ${line_breaks}
    COMMENT "Manual page ${manual} (zh_CN)"
    VERBATIM)
  list(APPEND manual_outputs ${output})
  install(FILES ${output} DESTINATION ${CMAKE_INSTALL_MANDIR}/zh_CN/man1)
endforeach()
add_custom_target(manuals ALL DEPENDS ${manual_outputs})

install(FILES ${PROJECT_SOURCE_DIR}/data/completion/tolvaren-cli.bash
        DESTINATION ${CMAKE_INSTALL_DATADIR}/bash-completion/completions RENAME tolvaren-cli)

# Debian wants the licence as /usr/share/doc/<package>/copyright and a gzipped changelog there.
set(changelog ${CMAKE_BINARY_DIR}/debian/changelog.gz)
add_custom_command(
  OUTPUT ${changelog}
  COMMAND ${CMAKE_COMMAND} -E make_directory ${CMAKE_BINARY_DIR}/debian
  COMMAND sh -c "\"${GZIP}\" -9n < \"${PROJECT_SOURCE_DIR}/data/debian/changelog\" > \"${changelog}\""
  DEPENDS ${PROJECT_SOURCE_DIR}/data/debian/changelog
  VERBATIM)
add_custom_target(debian_changelog ALL DEPENDS ${changelog})
set(doc_dir ${CMAKE_INSTALL_DATADIR}/doc/tolvaren)
install(FILES ${PROJECT_SOURCE_DIR}/data/debian/copyright ${changelog} DESTINATION ${doc_dir})

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME tolvaren)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_VENDOR "The Tolvaren developers")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "find standards and building codes and get their download addresses")
set(CPACK_RESOURCE_FILE_LICENSE ${PROJECT_SOURCE_DIR}/LICENSE)
set(CPACK_PACKAGE_INSTALL_DIRECTORY /usr)
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_MAINTAINER "The Tolvaren developers <tolvaren@users.noreply.github.com>")
set(CPACK_DEBIAN_PACKAGE_SECTION utils)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# Qt loads its platform plugins and the CJK fonts at run time; shlibdeps cannot see either.
set(CPACK_DEBIAN_PACKAGE_DEPENDS "qt6-qpa-plugins")
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "fonts-noto-cjk | fonts-arphic-ukai, qt6-translations-l10n")
# The synopsis is the summary above; CPack indents these lines and marks the empty one.
set(CPACK_DEBIAN_PACKAGE_DESCRIPTION
    "Tolvaren searches a standards-document web site. Type part of a standard's
name and the hits appear in a list; double-click a hit and Tolvaren works out
its direct download address, which can be copied or downloaded in the
program's own download dialog.

tolvaren-cli does the same from a terminal: search with JSON output, resolve
download addresses, and download whole lists of standards at once, each file
named after its standard, with resumable downloads.")
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)
include(CPack)
