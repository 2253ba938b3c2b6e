# Every dialog and window through the accessibility bus, as a screen reader hears and drives it.
quorvel_test(test_dialog_accessibility LABEL x11 PRIVATE_BUS NEEDS_PROGRAM TIMEOUT 900
    SOURCES DialogAccessibilityTest.cpp
    LINKS quorvel_test_dialog_table quorvel_test_program_fixture quorvel_test_dialogs Qt6::DBus)
target_compile_definitions(test_dialog_accessibility PRIVATE QUORVEL_SHARE_DIR="${PROJECT_SOURCE_DIR}/share")
get_test_property(test_dialog_accessibility ENVIRONMENT dialog_a11y_env)
set_tests_properties(test_dialog_accessibility PROPERTIES ENVIRONMENT
    "${dialog_a11y_env};QT_LINUX_ACCESSIBILITY_ALWAYS_ON=1;QT_ACCESSIBILITY=1")
