# The real program ended by the session, Ctrl+C or a closed terminal, with an editor or a box open.
quorvel_test(test_session_end_x11 LABEL x11 NEEDS_PROGRAM TIMEOUT 300
    SOURCES SessionEndX11Test.cpp
    LINKS qv_platform_desktop qv_platform_db)
