# quorvel_library(name [SOURCES ...] [LINKS ...])
# One static library per src/ folder. Without SOURCES it takes every source file below the
# folder, so adding a file needs no edit here.
function(quorvel_library name)
    cmake_parse_arguments(QL "" "" "SOURCES;LINKS" ${ARGN})
    if(NOT QL_SOURCES)
        file(GLOB_RECURSE QL_SOURCES CONFIGURE_DEPENDS
            ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp ${CMAKE_CURRENT_SOURCE_DIR}/*.h
            ${CMAKE_CURRENT_SOURCE_DIR}/*.ui ${CMAKE_CURRENT_SOURCE_DIR}/*.qrc)
    endif()
    add_library(${name} STATIC ${QL_SOURCES})
    target_include_directories(${name} PUBLIC ${PROJECT_SOURCE_DIR}/src)
    target_link_libraries(${name} PUBLIC ${QL_LINKS})
endfunction()
