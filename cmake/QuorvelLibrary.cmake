# quorvel_library(name [SOURCES ...] [LINKS ...])
# One library per src/ folder, static unless QUORVEL_SHARED_LIBS is on. Without SOURCES it takes every source file below the
# folder, so adding a file needs no edit here.
function(quorvel_library name)
    cmake_parse_arguments(QL "" "" "SOURCES;LINKS" ${ARGN})
    if(NOT QL_SOURCES)
        file(GLOB_RECURSE QL_SOURCES CONFIGURE_DEPENDS
            ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp ${CMAKE_CURRENT_SOURCE_DIR}/*.h
            ${CMAKE_CURRENT_SOURCE_DIR}/*.ui ${CMAKE_CURRENT_SOURCE_DIR}/*.qrc)
    endif()
    if(QUORVEL_SHARED_LIBS)
        add_library(${name} SHARED ${QL_SOURCES})
    else()
        add_library(${name} STATIC ${QL_SOURCES})
    endif()
    target_include_directories(${name} PUBLIC ${PROJECT_SOURCE_DIR}/src)
    target_link_libraries(${name} PUBLIC ${QL_LINKS})
endfunction()
