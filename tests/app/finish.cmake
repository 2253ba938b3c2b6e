quorvel_test(test_grid_ruler LABEL gui
    SOURCES GridCellTest.cpp RulerTextsTest.cpp
    LINKS qv_app qv_platform_richtext)
