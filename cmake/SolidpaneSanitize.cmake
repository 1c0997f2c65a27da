# AddressSanitizer + UndefinedBehaviorSanitizer for the whole build, and a
# helper for test targets that always run under AddressSanitizer.
if(SOLIDPANE_SANITIZE)
  add_compile_options(-fsanitize=address,undefined -fno-omit-frame-pointer)
  add_link_options(-fsanitize=address,undefined)
endif()

function(solidpane_enable_asan target)
  target_compile_options(${target} PRIVATE -fsanitize=address -fno-omit-frame-pointer)
  target_link_options(${target} PRIVATE -fsanitize=address)
endfunction()
