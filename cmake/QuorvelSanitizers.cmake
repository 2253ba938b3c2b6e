# QUORVEL_SANITIZE=ON builds everything with AddressSanitizer (leak checking included) and
# UndefinedBehaviorSanitizer. Any report fails the test that triggered it: UBSan does not recover,
# and the tests get the runtime options below through the environment.
option(QUORVEL_SANITIZE "Build with AddressSanitizer and UndefinedBehaviorSanitizer" OFF)

if(QUORVEL_SANITIZE)
    set(QUORVEL_SANITIZER_FLAGS -fsanitize=address,undefined -fno-sanitize-recover=all -fno-omit-frame-pointer)
    add_compile_options(${QUORVEL_SANITIZER_FLAGS})
    add_link_options(${QUORVEL_SANITIZER_FLAGS})
    set(QUORVEL_SANITIZER_ENV
        "ASAN_OPTIONS=detect_leaks=1:abort_on_error=0:exitcode=86:detect_stack_use_after_return=0:strict_string_checks=0"
        "LSAN_OPTIONS=suppressions=${PROJECT_SOURCE_DIR}/tests/sanitizer/lsan.supp:print_suppressions=0:exitcode=87"
        "UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1:exitcode=88")
endif()
