# Warnings every target of the project compiles with.
add_library(zertanki_warnings INTERFACE)
target_compile_options(zertanki_warnings INTERFACE -Wall -Wextra -Wpedantic -Wshadow -Wconversion)
if(ZERTANKI_WERROR)
  target_compile_options(zertanki_warnings INTERFACE -Werror)
endif()

# Every target of the project links the warnings and the sanitizer options itself, privately: they reach no
# target by accident of linking another.
function(zertanki_options target)
  target_link_libraries(${target} PRIVATE zertanki_warnings zertanki_sanitizers)
endfunction()
