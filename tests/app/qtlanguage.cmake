# The real program in German: Qt's own texts (buttons, dialogs, menus, key names) heard in German.
quorvel_test(test_qt_language_x11 LABEL x11 PRIVATE_BUS NEEDS_PROGRAM TIMEOUT 180
    SOURCES QtLanguageX11Test.cpp
    LINKS qv_platform_registry Qt6::DBus)
