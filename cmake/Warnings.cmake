# One place for the warning flags of every target.
function(dravelo_warnings target)
    target_compile_options(${target} PRIVATE
        -Wall -Wextra -Wshadow -Wnon-virtual-dtor -Woverloaded-virtual -Wimplicit-fallthrough
        # Replays and the server's re-runs need the same floating-point results from every build
        # of the same source: no fused multiply-adds (and never -ffast-math).
        -ffp-contract=off)
    if(DRAVELO_WERROR)
        target_compile_options(${target} PRIVATE -Werror)
    endif()
endfunction()

# A static library made of every source file under a folder of the repository.
function(dravelo_library target dir)
    file(GLOB_RECURSE sources CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/${dir}/*.cpp)
    add_library(${target} STATIC ${sources})
    target_include_directories(${target} PUBLIC ${CMAKE_SOURCE_DIR})
    dravelo_warnings(${target})
endfunction()
