# Every target of the project compiles with these warnings.
add_library(vozerudiv_warnings INTERFACE)
target_compile_options(vozerudiv_warnings INTERFACE -Wall -Wextra -Wpedantic -Wno-unused-parameter)
