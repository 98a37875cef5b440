# Tests of the control panel's form and the white balance wait, included from
# tests/CMakeLists.txt when VELANCAM_GUI is on.
find_package(Qt6 REQUIRED COMPONENTS Widgets Test)

# The wait's state machine, without windows.
if(NOT TARGET tools_tests)
    velancam_add_test(tools_tests
        ${CMAKE_CURRENT_LIST_DIR}/../tools/AwcWaitTest.cpp
    )
endif()

# Widgets on the offscreen platform, against the simulated camera.
add_executable(panel_gui_tests ${CMAKE_CURRENT_LIST_DIR}/TalvoViewTest.cpp)
set_target_properties(panel_gui_tests PROPERTIES AUTOMOC ON)
target_include_directories(panel_gui_tests PRIVATE ${CMAKE_CURRENT_SOURCE_DIR})
target_link_libraries(panel_gui_tests PRIVATE velancam_panel_gui velancam_fake velancam_sim
                                              Qt6::Test)
add_dependencies(panel_gui_tests velancam-sim)
target_compile_definitions(panel_gui_tests PRIVATE
    VELANCAM_SIM_PATH="$<TARGET_FILE:velancam-sim>"
    VELANCAM_ARTIFACT_DIR="${CMAKE_BINARY_DIR}/artifacts")
add_test(NAME panel_gui_tests COMMAND panel_gui_tests)
set_tests_properties(panel_gui_tests PROPERTIES
    ENVIRONMENT "QT_QPA_PLATFORM=offscreen"
    TIMEOUT 120)
