# The control panel's form and the white balance wait window (Qt 6 Widgets), included from
# src/CMakeLists.txt when VELANCAM_GUI is on.
find_package(Qt6 REQUIRED COMPONENTS Widgets)

# The wait's state machine is pure logic and belongs to the core.
set(_velancam_awc_wait ${CMAKE_CURRENT_LIST_DIR}/../tools/AwcWait.cpp)
get_filename_component(_velancam_awc_wait ${_velancam_awc_wait} ABSOLUTE)
get_target_property(_velancam_core_sources velancam_core SOURCES)
set(_velancam_core_has_awc_wait FALSE)
foreach(_source IN LISTS _velancam_core_sources)
    get_filename_component(_source ${_source} ABSOLUTE BASE_DIR ${CMAKE_CURRENT_SOURCE_DIR})
    if(_source STREQUAL _velancam_awc_wait)
        set(_velancam_core_has_awc_wait TRUE)
    endif()
endforeach()
if(NOT _velancam_core_has_awc_wait)
    target_sources(velancam_core PRIVATE ${_velancam_awc_wait})
endif()

add_library(velancam_panel_gui STATIC
    ${CMAKE_CURRENT_LIST_DIR}/FormUnits.cpp
    ${CMAKE_CURRENT_LIST_DIR}/PanelLayout.cpp
    ${CMAKE_CURRENT_LIST_DIR}/PanelWidgets.cpp
    ${CMAKE_CURRENT_LIST_DIR}/TalvoView.cpp
    ${CMAKE_CURRENT_LIST_DIR}/../tools/AwcWaitDlg.cpp
)
target_link_libraries(velancam_panel_gui PUBLIC velancam_core Qt6::Widgets)
