# Every text the program looks up, in every shipped language file.
quorvel_test(test_language_coverage LABEL gui NEEDS_PROGRAM
    SOURCES LanguageCoverageTest.cpp
    LINKS quorvel_test_program_fixture qv_info qv_editor qv_mainwin qv_store qv_app quorvel_test_dialogs Qt6::Test)
target_compile_definitions(test_language_coverage PRIVATE QUORVEL_SHARE_DIR="${PROJECT_SOURCE_DIR}/share"
                                                          QUORVEL_SOURCE_DIR="${PROJECT_SOURCE_DIR}/src")
