# AddressSanitizer + UndefinedBehaviorSanitizer for the whole build, and a
# helper for test targets that always run under AddressSanitizer.
if(SOLIDPANE_SANITIZE)
  add_compile_options(-fsanitize=address,undefined -fno-omit-frame-pointer)
  add_link_options(-fsanitize=address,undefined)
  # Tests of what a sanitizer changes (the guard's memory limit) know of it.
  add_compile_definitions(SOLIDPANE_SANITIZED)
endif()

function(solidpane_enable_asan target)
  target_compile_options(${target} PRIVATE -fsanitize=address -fno-omit-frame-pointer)
  target_link_options(${target} PRIVATE -fsanitize=address)
endfunction()
