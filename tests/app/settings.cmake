quorvel_test(test_settings LABEL gui
    SOURCES OptionSettingsTest.cpp OptionsDialogTest.cpp LanguageTest.cpp SharedFunctionsTest.cpp
            RegistryFileTest.cpp SettingsModelTest.cpp SettingsObjectTest.cpp
    LINKS qv_app quorvel_test_dialogs)
target_compile_definitions(test_settings PRIVATE QUORVEL_SHARE_DIR="${PROJECT_SOURCE_DIR}/share"
                                                 QUORVEL_SOURCE_DIR="${PROJECT_SOURCE_DIR}/src"
                                                 QUORVEL_FIXTURE_DIR="${CMAKE_CURRENT_SOURCE_DIR}/fixtures")
