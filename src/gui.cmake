# The Qt Widgets application: our document/view framework (docview), the
# application with its frames and dialogs (app), the document and its
# commands (document), the report grid (report) and the history curve view
# (curves) and the alarm analysis view (analysis), which draw through the
# chart library. main.cpp alone makes the
# executable.
find_package(Qt6 REQUIRED COMPONENTS Widgets PrintSupport)

file(GLOB GUI_SOURCES CONFIGURE_DEPENDS
    ${CMAKE_SOURCE_DIR}/src/docview/*.cpp
    ${CMAKE_SOURCE_DIR}/src/app/*.cpp
    ${CMAKE_SOURCE_DIR}/src/document/*.cpp
    ${CMAKE_SOURCE_DIR}/src/report/*.cpp
    ${CMAKE_SOURCE_DIR}/src/curves/*.cpp
    ${CMAKE_SOURCE_DIR}/src/analysis/*.cpp)
# The executable's entry point is not part of the library the tests link.
list(REMOVE_ITEM GUI_SOURCES ${CMAKE_SOURCE_DIR}/src/app/main.cpp)

add_library(vantrel_gui STATIC ${GUI_SOURCES})
target_include_directories(vantrel_gui PUBLIC ${CMAKE_SOURCE_DIR}/src)
target_link_libraries(vantrel_gui PUBLIC vantrel_core vantrel_print vantrel_chart Qt6::Widgets
    Qt6::PrintSupport)

add_executable(vantrel ${CMAKE_SOURCE_DIR}/src/app/main.cpp)
target_link_libraries(vantrel PRIVATE vantrel_gui)
target_compile_definitions(vantrel PRIVATE VANTREL_VERSION="${PROJECT_VERSION}")
# The application runs from the build folder too, with its data beside it.
add_dependencies(vantrel vantrel_data)

# The window's benchmark: a program of its own, since it needs a
# QApplication before anything else runs.
if(EXISTS ${CMAKE_SOURCE_DIR}/bench/gui/gui_bench.cpp)
    add_executable(vantrel_gui_bench
        ${CMAKE_SOURCE_DIR}/bench/gui/gui_bench.cpp ${CMAKE_SOURCE_DIR}/bench/gui/curve_bench.cpp
        ${CMAKE_SOURCE_DIR}/bench/gui/overview_bench.cpp ${CMAKE_SOURCE_DIR}/bench/gui/alarm_view_bench.cpp
        ${CMAKE_SOURCE_DIR}/bench/bench_support.cpp)
    target_link_libraries(vantrel_gui_bench PRIVATE vantrel_gui PkgConfig::SQLITE3)
    add_dependencies(vantrel_gui_bench vantrel_data)
endif()
