# Installs the build into a fresh folder and checks the desktop integration: the program, its
# service link, the menu entry and the settings-file type that opens with the program.
#   cmake -DBUILD_DIR=... -DPREFIX=... -P CheckInstall.cmake

file(REMOVE_RECURSE "${PREFIX}")
execute_process(COMMAND ${CMAKE_COMMAND} --install "${BUILD_DIR}" --prefix "${PREFIX}"
                RESULT_VARIABLE result OUTPUT_QUIET)
if(NOT result EQUAL 0)
    message(FATAL_ERROR "cmake --install failed: ${result}")
endif()

function(expect_contains file text)
    if(NOT EXISTS "${PREFIX}/${file}")
        message(FATAL_ERROR "${file} was not installed")
    endif()
    file(READ "${PREFIX}/${file}" content)
    string(FIND "${content}" "${text}" at)
    if(at EQUAL -1)
        message(FATAL_ERROR "${file} does not contain '${text}'")
    endif()
endfunction()

if(NOT EXISTS "${PREFIX}/bin/velancam" OR IS_SYMLINK "${PREFIX}/bin/velancam")
    message(FATAL_ERROR "bin/velancam was not installed as a program")
endif()
if(NOT IS_SYMLINK "${PREFIX}/bin/velancam-service")
    message(FATAL_ERROR "bin/velancam-service is not a link")
endif()
file(READ_SYMLINK "${PREFIX}/bin/velancam-service" target)
if(NOT target STREQUAL "velancam")
    message(FATAL_ERROR "bin/velancam-service points at '${target}', not at velancam")
endif()

expect_contains(share/applications/velancam.desktop "Exec=velancam %f")
expect_contains(share/applications/velancam.desktop "MimeType=application/x-velancam-qx;")
expect_contains(share/mime/packages/velancam.xml "<mime-type type=\"application/x-velancam-qx\">")
expect_contains(share/mime/packages/velancam.xml "<comment>QX-VL Document</comment>")
expect_contains(share/mime/packages/velancam.xml "<glob pattern=\"*.qx\"/>")
expect_contains(share/icons/hicolor/scalable/apps/velancam.svg "<svg")
file(REMOVE_RECURSE "${PREFIX}")
