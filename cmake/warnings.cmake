# Warnings every target of the project compiles with.
add_library(zertanki_warnings INTERFACE)
target_compile_options(zertanki_warnings INTERFACE -Wall -Wextra -Wpedantic -Wshadow -Wconversion)
if(ZERTANKI_WERROR)
  target_compile_options(zertanki_warnings INTERFACE -Werror)
endif()
