# quorvel_library(name SOURCES ... LINKS ...): one static library per src/ folder.
function(quorvel_library name)
    cmake_parse_arguments(QL "" "" "SOURCES;LINKS" ${ARGN})
    add_library(${name} STATIC ${QL_SOURCES})
    target_include_directories(${name} PUBLIC ${PROJECT_SOURCE_DIR}/src)
    target_link_libraries(${name} PUBLIC ${QL_LINKS})
endfunction()
