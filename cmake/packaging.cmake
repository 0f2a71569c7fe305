# A Debian package of the installed files. Runtime dependencies are computed
# from the binary by dpkg-shlibdeps, not typed by hand.
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME mirelight)
set(CPACK_PACKAGE_VENDOR "Mirelight developers")
set(CPACK_PACKAGE_CONTACT "Mirelight developers <mirelight@users.noreply.github.com>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "reveal the hidden shape in an autostereogram")
set(CPACK_DEBIAN_PACKAGE_DESCRIPTION
    "Mirelight finds the repeat period of a stereogram's pattern and shows the\n difference image, in which the hidden shape lights up on black.")
set(CPACK_PACKAGE_INSTALL_DIRECTORY mirelight)
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION graphics)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_STRIP_FILES ON)
include(CPack)
