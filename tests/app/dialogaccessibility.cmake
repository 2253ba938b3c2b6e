# Every dialog and window through the accessibility bus, as a screen reader hears and drives it; in
# shards that run side by side, each under its own X server and bus.
set(dialog_a11y_shards 4)
quorvel_test(test_dialog_accessibility LABEL x11 PRIVATE_BUS NEEDS_PROGRAM TIMEOUT 900 SHARDS ${dialog_a11y_shards}
    SOURCES DialogAccessibilityTest.cpp
    LINKS quorvel_test_dialog_table quorvel_test_program_fixture quorvel_test_dialogs Qt6::DBus)
target_compile_definitions(test_dialog_accessibility PRIVATE QUORVEL_SHARE_DIR="${PROJECT_SOURCE_DIR}/share")
foreach(i RANGE 1 ${dialog_a11y_shards})
    set(shard test_dialog_accessibility_${i}of${dialog_a11y_shards})
    get_test_property(${shard} ENVIRONMENT dialog_a11y_env)
    set_tests_properties(${shard} PROPERTIES ENVIRONMENT
        "${dialog_a11y_env};QT_LINUX_ACCESSIBILITY_ALWAYS_ON=1;QT_ACCESSIBILITY=1")
endforeach()
