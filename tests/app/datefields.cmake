# The date fields of every dialog, offscreen.
quorvel_test(test_dialog_date_fields LABEL gui
    SOURCES DialogDateFieldsTest.cpp
    LINKS quorvel_test_dialog_table quorvel_test_dialogs)
