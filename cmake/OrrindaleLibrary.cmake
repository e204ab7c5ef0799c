# orrindale_library(<target> SOURCES ... [LINKS ...]): the library built from one
# folder of src/. Its headers are included as "<folder>/<Name>.h", and only by the
# targets that link it: its include root holds a single link, to its own folder, so
# a header of a library a target does not link is not found and the build fails.
function(orrindale_library target)
    cmake_parse_arguments(LIB "" "" "SOURCES;LINKS" ${ARGN})
    add_library(${target} STATIC ${LIB_SOURCES})
    get_filename_component(folder ${CMAKE_CURRENT_SOURCE_DIR} NAME)
    set(root ${CMAKE_BINARY_DIR}/include/${target})
    file(MAKE_DIRECTORY ${root})
    file(CREATE_LINK ${CMAKE_CURRENT_SOURCE_DIR} ${root}/${folder} SYMBOLIC)
    target_include_directories(${target} PUBLIC ${root})
    target_link_libraries(${target} PUBLIC ${LIB_LINKS})
    # Text from char arrays is converted where it is written, never behind one's back.
    target_compile_definitions(${target} PRIVATE QT_NO_CAST_FROM_ASCII QT_NO_CAST_TO_ASCII
        QT_NO_URL_CAST_FROM_STRING QT_NO_NARROWING_CONVERSIONS_IN_CONNECT)
endfunction()
