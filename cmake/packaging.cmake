# A Debian package of the installed files. The libraries the binary links are
# computed by dpkg-shlibdeps, not typed by hand; what it loads or reads at run
# time without linking it is named here.
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME mirelight)
set(CPACK_PACKAGE_VENDOR "${MIRELIGHT_PUBLISHER}")
set(CPACK_PACKAGE_CONTACT "${MIRELIGHT_CONTACT}")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "reveal the hidden shape in an autostereogram")
set(CPACK_DEBIAN_PACKAGE_DESCRIPTION
    "Mirelight finds the repeat period of a stereogram's pattern and shows the\n difference image, in which the hidden shape lights up on black.")
set(CPACK_PACKAGE_INSTALL_DIRECTORY mirelight)
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION graphics)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# The binary goes stripped; scripts/build-package.sh keeps its debug symbols
# in a package of their own.
set(CPACK_STRIP_FILES ON)
# The message boxes take their icons from the Adwaita theme by name.
set(CPACK_DEBIAN_PACKAGE_DEPENDS "adwaita-icon-theme")
# Metafiles are read through libwmf's gdk-pixbuf loader, which draws nothing
# without the URW fonts. Without them the program still reads every other
# format, so they are recommended rather than required.
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "libwmf-0.2-7-gtk, fonts-urw-base35")
include(CPack)
