# The real program under damaged files, signals, a wide umask and an unreadable picture.
quorvel_test(test_reliability LABEL x11 NEEDS_PROGRAM TIMEOUT 300
    SOURCES ReliabilityProcessTest.cpp
    LINKS qv_platform_winmsg qv_platform_registry qv_platform_db Qt6::Gui)
target_compile_definitions(test_reliability PRIVATE QV_DB_HOLDER="$<TARGET_FILE:qv_db_holder>")
add_dependencies(test_reliability qv_db_holder)
