# The real program at each of its ends: the runtime folder left empty, the settings the end saves.
quorvel_test(test_program_end_x11 LABEL x11 NEEDS_PROGRAM TIMEOUT 300
    SOURCES ProgramEndX11Test.cpp
    LINKS qv_platform_registry)
