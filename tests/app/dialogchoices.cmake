# Every group of choices in every dialog pressed every way, offscreen.
quorvel_test(test_dialog_choices LABEL gui
    SOURCES DialogChoicesTest.cpp
    LINKS quorvel_test_dialog_table quorvel_test_dialogs)
