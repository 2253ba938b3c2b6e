quorvel_test(test_lookandfeel LABEL gui
    SOURCES LookAndFeelTest.cpp LookAndFeelWidgetsTest.cpp
    LINKS qv_app Qt6::Test)
target_compile_definitions(test_lookandfeel PRIVATE QV_SKINS_DIR="${PROJECT_SOURCE_DIR}/share/Skins")
