# cpack -G DEB in the build folder: tarvola_VERSION_ARCH.deb.
set(CPACK_PACKAGE_NAME tarvola)
set(CPACK_PACKAGE_VENDOR "The Tarvola developers")
set(CPACK_PACKAGE_CONTACT "The Tarvola developers <developers@tarvola.org>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "convert coordinates between WGS84 longitude/latitude and UTM")
set(CPACK_PACKAGE_DESCRIPTION
    "Tarvola converts one point typed into its window, or whole comma-separated
point files, between WGS84 longitude/latitude and the UTM grid, bit for bit
as its rules give. tarvola-convert does the same from the command line.")
set(CPACK_PACKAGE_HOMEPAGE_URL "https://tarvola.org")
set(CPACK_STRIP_FILES ON)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION science)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
# Libraries from dpkg-shlibdeps; the font the window falls back to is no
# library, so it is named here.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# Maps draw coastlines from gmt-gshhg-low and detection asks it whether a
# reading puts the points on land; both read it with the netCDF library,
# which is loaded only when first needed (so shlibdeps cannot see it).
# Without either everything works and says the coastline was not consulted.
string(REGEX REPLACE "^libnetcdf\\.so\\.([0-9]+)$" "libnetcdf\\1" _netcdf_package "${TARVOLA_NETCDF_SONAME}")
set(_coast_depends "gmt-gshhg-low")
if(NOT _netcdf_package STREQUAL TARVOLA_NETCDF_SONAME)
  string(APPEND _coast_depends ", ${_netcdf_package}")
endif()
set(CPACK_DEBIAN_PACKAGE_DEPENDS "fonts-liberation2, ${_coast_depends}")
if(TARVOLA_BUILD_PYTHON)
  # The Python module is built for this Python and uses numpy; Dask only for
  # tarvola.dask.
  set(CPACK_DEBIAN_PACKAGE_DEPENDS
      "fonts-liberation2, ${_coast_depends}, python3 (>= ${TARVOLA_PYTHON_VERSION}), python3 (<< ${TARVOLA_PYTHON_VERSION}.99), python3-numpy")
  set(CPACK_DEBIAN_PACKAGE_SUGGESTS "python3-dask, python3-distributed")
endif()
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)
set(CPACK_GENERATOR DEB)
include(CPack)
