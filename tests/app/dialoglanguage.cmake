# Every dialog opened after a restart in German, its texts compared with the English ones.
quorvel_test(test_dialog_language LABEL gui NEEDS_PROGRAM
    SOURCES DialogLanguageTest.cpp
    LINKS quorvel_test_dialog_table quorvel_test_program_fixture qv_info qv_editor qv_mainwin qv_store qv_app
          quorvel_test_dialogs Qt6::Test)
target_compile_definitions(test_dialog_language PRIVATE QUORVEL_SHARE_DIR="${PROJECT_SOURCE_DIR}/share")
