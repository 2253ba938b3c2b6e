# Every dialog and window on a real X server: 1920x1080 at the scales 1, 1.5 and 2, and 1366x768 at
# the scales 1 and 2. One process per screen and scale.
quorvel_test(test_window_fit LABEL x11 NEEDS_PROGRAM TIMEOUT 300
    SOURCES WindowFitX11Test.cpp
    LINKS quorvel_test_dialog_table quorvel_test_program_fixture quorvel_test_dialogs qv_info qv_editor qv_mainwin qv_store
          qv_app Qt6::Test)
get_test_property(test_window_fit ENVIRONMENT window_fit_env)
foreach(scale 1.5 2)
    add_test(NAME test_window_fit_${scale}x
        COMMAND ${XVFB_RUN} -a -s "-screen 0 1920x1080x24 -noreset" $<TARGET_FILE:test_window_fit>)
    set_tests_properties(test_window_fit_${scale}x PROPERTIES LABELS x11 TIMEOUT 300
        ENVIRONMENT "${window_fit_env};QT_SCALE_FACTOR=${scale}")
endforeach()
add_test(NAME test_window_fit_1366x768
    COMMAND ${XVFB_RUN} -a -s "-screen 0 1366x768x24 -noreset" $<TARGET_FILE:test_window_fit>)
set_tests_properties(test_window_fit_1366x768 PROPERTIES LABELS x11 TIMEOUT 300
    ENVIRONMENT "${window_fit_env};QT_SCALE_FACTOR=1")
add_test(NAME test_window_fit_1366x768_2x
    COMMAND ${XVFB_RUN} -a -s "-screen 0 1366x768x24 -noreset" $<TARGET_FILE:test_window_fit>)
set_tests_properties(test_window_fit_1366x768_2x PROPERTIES LABELS x11 TIMEOUT 300
    ENVIRONMENT "${window_fit_env};QT_SCALE_FACTOR=2")
