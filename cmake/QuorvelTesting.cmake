find_package(GTest REQUIRED)
find_program(XVFB_RUN xvfb-run REQUIRED)
find_program(DBUS_RUN_SESSION dbus-run-session REQUIRED)

# quorvel_test(name LABEL unit|gui|x11 [NEEDS_PROGRAM] [TIMEOUT s] SOURCES ... LINKS ...)
# One GoogleTest executable (unit: QCoreApplication main; gui/x11: QApplication main); gui tests run on the offscreen platform, x11 tests under their own Xvfb.
function(quorvel_test name)
    cmake_parse_arguments(QT "NEEDS_PROGRAM;PRIVATE_BUS" "LABEL;TIMEOUT" "SOURCES;LINKS" ${ARGN})
    if(NOT QT_LABEL)
        set(QT_LABEL unit)
    endif()
    add_executable(${name} ${QT_SOURCES})
    if(QT_LABEL STREQUAL "unit")
        set(main quorvel_test_main_core)
    else()
        set(main quorvel_test_main_gui)
    endif()
    target_link_libraries(${name} PRIVATE ${QT_LINKS} quorvel_test_support ${main} GTest::gtest)
    set(cmd $<TARGET_FILE:${name}>)
    # A session bus of the test's own, so desktop services start there and nowhere else.
    if(QT_PRIVATE_BUS)
        set(cmd ${DBUS_RUN_SESSION} -- ${cmd})
    endif()
    if(QT_LABEL STREQUAL "x11")
        add_test(NAME ${name} COMMAND ${XVFB_RUN} -a -s "-screen 0 1920x1080x24 -noreset" ${cmd})
    else()
        add_test(NAME ${name} COMMAND ${cmd})
    endif()
    set(env
        "QUORVEL_STAGED_PROGRAM_DIR=${QUORVEL_PROGRAM_DIR}"
        "QUORVEL_TEST_DATA=${PROJECT_SOURCE_DIR}/tests/data")
    if(NOT QT_LABEL STREQUAL "x11")
        list(APPEND env "QT_QPA_PLATFORM=offscreen")
    else()
        # The test's own X server, never the wallpaper of the desktop the tests were started from.
        list(APPEND env "QUORVEL_WALLPAPER_BACKEND=x11")
    endif()
    list(APPEND env ${QUORVEL_SANITIZER_ENV})
    set_tests_properties(${name} PROPERTIES LABELS ${QT_LABEL} ENVIRONMENT "${env}")
    if(QT_TIMEOUT)
        # A time limit only catches a hang: each test waits for states, so it is set far beyond a
        # quiet run to let a loaded machine pass.
        math(EXPR QT_TIMEOUT "${QT_TIMEOUT} * 3")
        if(QUORVEL_SANITIZE)
            math(EXPR QT_TIMEOUT "${QT_TIMEOUT} * 4") # instrumented code runs several times slower
        endif()
        set_tests_properties(${name} PROPERTIES TIMEOUT ${QT_TIMEOUT})
    endif()
    # Tests that start the program or copy its folder need it staged first.
    if(QT_NEEDS_PROGRAM)
        add_dependencies(${name} quorvel_program_folder)
        # End-to-end tests start and drive it with the shared helpers.
        if(QT_LABEL STREQUAL "x11")
            target_link_libraries(${name} PRIVATE quorvel_test_program)
        endif()
    endif()
endfunction()
