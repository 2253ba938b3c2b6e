# Every dialog from the keyboard alone, offscreen.
quorvel_test(test_dialog_keyboard LABEL gui
    SOURCES DialogKeyboardTest.cpp
    LINKS quorvel_test_dialog_table quorvel_test_dialogs)
