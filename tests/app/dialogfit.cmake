# Every dialog offscreen in English and German, at 96 and at 144 dots per inch (the second run's
# screen comes from a configuration file of the offscreen platform; Qt does not scale the widgets,
# so only the fonts grow, the harder case).
quorvel_test(test_dialog_fit LABEL gui
    SOURCES DialogFitTest.cpp
    LINKS quorvel_test_dialog_table quorvel_test_dialogs)
target_compile_definitions(test_dialog_fit PRIVATE QUORVEL_SHARE_DIR="${PROJECT_SOURCE_DIR}/share")
get_test_property(test_dialog_fit ENVIRONMENT dialog_fit_env)
set_tests_properties(test_dialog_fit PROPERTIES ENVIRONMENT "${dialog_fit_env};QUORVEL_EXPECTED_DPI=96")
add_test(NAME test_dialog_fit_144dpi COMMAND $<TARGET_FILE:test_dialog_fit>)
set_tests_properties(test_dialog_fit_144dpi PROPERTIES LABELS gui ENVIRONMENT
    "${dialog_fit_env};QT_QPA_PLATFORM=offscreen:configfile=${CMAKE_CURRENT_SOURCE_DIR}/offscreen-144dpi.json;QT_ENABLE_HIGHDPI_SCALING=0;QUORVEL_EXPECTED_DPI=144")
