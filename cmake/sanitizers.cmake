# AddressSanitizer and UndefinedBehaviorSanitizer, on when ZERTANKI_SANITIZE is set.
add_library(zertanki_sanitizers INTERFACE)
if(ZERTANKI_SANITIZE)
  set(_flags -fsanitize=address,undefined -fno-sanitize-recover=undefined -fno-omit-frame-pointer)
  target_compile_options(zertanki_sanitizers INTERFACE ${_flags})
  target_link_options(zertanki_sanitizers INTERFACE ${_flags})
endif()
