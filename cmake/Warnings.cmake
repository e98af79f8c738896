# Our own code builds with these warnings and leaves none; JUCE's sources are not held to them.
add_library(zc_warnings INTERFACE)
target_compile_options(zc_warnings INTERFACE -Wall -Wextra -Wno-missing-field-initializers)
