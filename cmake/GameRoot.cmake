# A program that runs from the game root (build/game): it is built there, and only ever with the
# whole of the root's generated data beside it. Without that, building one program alone (the
# game, the harness, a test binary) left a root that lacked pictures or sounds, or kept an older
# generator's set, and the game stopped on "Error loading sound" in a modal box. The data's
# target, game-assets, is made by the asset generator's folder, which comes later.
function(dravelo_game_root_program target)
    set_target_properties(${target} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${DRAVELO_GAME_ROOT})
    add_dependencies(${target} game-assets)
    # The tests run these programs from the root, so every test binary waits for all of them.
    set_property(GLOBAL APPEND PROPERTY DRAVELO_GAME_ROOT_TARGETS ${target})
endfunction()
