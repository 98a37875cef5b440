# Read by cpack before it packs: a package is only made from a build that has everything the
# package promises, so a build without the desktop program or the man pages cannot slip out
# under the package's name.
if(NOT CPACK_VELANCAM_GUI)
    message(FATAL_ERROR "velancam package: this build has no desktop program "
                        "(configure with -DVELANCAM_GUI=ON)")
endif()
if(NOT CPACK_VELANCAM_MANPAGES)
    message(FATAL_ERROR "velancam package: this build made no man pages "
                        "(configure with -DVELANCAM_MANPAGES=ON; help2man comes with scripts/install-deps)")
endif()
if(CPACK_VELANCAM_SANITIZE)
    message(FATAL_ERROR "velancam package: this is a sanitizer build; package a normal one")
endif()
