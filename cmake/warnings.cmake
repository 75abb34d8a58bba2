# Warnings for every target of every build: all code built here is the project's own
# (third-party libraries come installed). scripts/test.sh, and so CI, configures with
# CMAKE_COMPILE_WARNING_AS_ERROR=ON; a developer's own build keeps them as warnings.
add_compile_options($<$<COMPILE_LANGUAGE:C,CXX>:-Wall$<SEMICOLON>-Wextra$<SEMICOLON>-Wno-unused-parameter$<SEMICOLON>-Wno-missing-field-initializers>)
