# The Debian package tolvane, made by `cpack -G DEB` from the install rules of the top-level
# CMakeLists.txt (scripts/package.sh builds it). Included after those rules.

# Debian keeps manual pages and the package's changelog compressed, without a time stamp in
# the gzip header (gzip -n), so the same sources make the same files.
set(TOLVANE_GZIP_DIR ${CMAKE_BINARY_DIR}/packaging)
set(TOLVANE_GZIPPED)
function(tolvane_gzip source name)
  set(output ${TOLVANE_GZIP_DIR}/${name})
  add_custom_command(OUTPUT ${output}
                     COMMAND ${CMAKE_COMMAND} -E make_directory ${TOLVANE_GZIP_DIR}
                     COMMAND sh -c "gzip -9nc \"$1\" > \"$2\"" sh ${source} ${output}
                     DEPENDS ${source}
                     COMMENT "Compressing ${name}"
                     VERBATIM)
  set(TOLVANE_GZIPPED ${TOLVANE_GZIPPED} ${output} PARENT_SCOPE)
endfunction()

foreach(page tolvane Quillon tolvane-designer tolvane-admin)
  tolvane_gzip(${CMAKE_SOURCE_DIR}/packaging/man/${page}.1 ${page}.1.gz)
  install(FILES ${TOLVANE_GZIP_DIR}/${page}.1.gz DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
endforeach()
tolvane_gzip(${CMAKE_SOURCE_DIR}/packaging/debian/changelog changelog.Debian.gz)
add_custom_target(tolvane_gzipped_docs ALL DEPENDS ${TOLVANE_GZIPPED})
install(FILES ${TOLVANE_GZIP_DIR}/changelog.Debian.gz packaging/debian/copyright
        DESTINATION ${CMAKE_INSTALL_DATADIR}/doc/tolvane)

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME tolvane)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_DEBIAN_PACKAGE_RELEASE 1) # the newest entry of packaging/debian/changelog
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_PACKAGE_CONTACT "Tolvane maintainers <maintainers@users.noreply.c-seed-96ff6d83.example>")
set(CPACK_DEBIAN_PACKAGE_SECTION misc)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "packing-station program for graded crop in cases")
string(CONCAT CPACK_PACKAGE_DESCRIPTION
       "Tolvane runs the packing stations of a plant that packs graded crop into cases.\n"
       "An operator logs in, follows the board of prizing runs, prints numbered case\n"
       "labels, stem and by-product labels, verifies scanned labels against the\n"
       "database and keeps case profiles. It works on an embedded SQLite database or\n"
       "on a plant's PostgreSQL server.\n"
       "\n"
       "The package holds the program tolvane, the label dispatcher Quillon, the label\n"
       "designer tolvane-designer, the administration command tolvane-admin (plant\n"
       "databases, logins, rights, stations, the plant's data as CSV files, the demo\n"
       "plant), the shipped label formats, templates of the plant's data files and the\n"
       "documentation with a plant install guide.")

# The libraries come from dpkg-shlibdeps. What it cannot see is named here: the Qt SQL
# drivers and the platform plugins, xcb for the desktop (plugins, loaded by name; Qt's own
# package only recommends the platform plugins), lp, which hands Quillon's documents to
# CUPS, and the font the shipped label formats name.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_DEPENDS
    "libqt6sql6-sqlite, libqt6sql6-psql, qt6-qpa-plugins, cups-client, fonts-dejavu-core")
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "cups")
set(CPACK_DEBIAN_PACKAGE_SUGGESTS "postgresql, postgresql-contrib, printer-driver-cups-pdf")

set(CPACK_STRIP_FILES ON)
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)
set(CPACK_INSTALL_DEFAULT_DIRECTORY_PERMISSIONS
    OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)
include(CPack)
