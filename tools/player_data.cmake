# The hunter's data, written at build time into the data folder: his body (model, behaviour file
# and one animation per behaviour, by psm_build --hunter), every sound that player.def names and
# the three he names himself (short tones by sound_make), and the demo valley of the hunt area
# "demo_hunt" (map_build --named hunt; its world.esc is kept under data/maps/demo_hunt).
set(TW_PLAYER_DEF ${CMAKE_SOURCE_DIR}/data/defs/player.def)
set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${TW_PLAYER_DEF})
set(TW_PLAYER_DATA)

set(sound_paths /sounds/player/climb_ladder.ogg /sounds/player/pl_crawl01.ogg /sounds/player/pl_crawl02.ogg)
file(STRINGS ${TW_PLAYER_DEF} sound_lines REGEX "\"/sounds/[^\"]*\\.ogg\"")
foreach(line ${sound_lines})
  string(REGEX MATCHALL "/sounds/[^\"]*\\.ogg" found "${line}")
  list(APPEND sound_paths ${found})
endforeach()
list(REMOVE_DUPLICATES sound_paths)
# Each sound its own pitch, so that a run's sound log can be told apart by ear.
set(hertz 200)
foreach(path ${sound_paths})
  set(out ${TW_BIN}/data${path})
  get_filename_component(out_dir ${out} DIRECTORY)
  add_custom_command(OUTPUT ${out}
                     COMMAND ${CMAKE_COMMAND} -E make_directory ${out_dir}
                     COMMAND sound_make ${out} 0.3 ${hertz}
                     DEPENDS sound_make data VERBATIM)
  list(APPEND TW_PLAYER_DATA ${out})
  math(EXPR hertz "${hertz} + 20")
endforeach()

set(hunter_dir ${TW_BIN}/data/models/hunter)
add_custom_command(OUTPUT ${hunter_dir}/hunter.psx ${hunter_dir}/hunter.pba
                   COMMAND ${CMAKE_COMMAND} -E make_directory ${hunter_dir}
                   COMMAND psm_build --hunter ${hunter_dir}
                   DEPENDS psm_build data VERBATIM)
list(APPEND TW_PLAYER_DATA ${hunter_dir}/hunter.psx ${hunter_dir}/hunter.pba)

add_custom_command(OUTPUT ${TW_BIN}/data/maps/demo_hunt/mesh.dat
                   COMMAND map_build --named hunt ${TW_BIN}/data/maps/demo_hunt
                   DEPENDS map_build data VERBATIM)
list(APPEND TW_PLAYER_DATA ${TW_BIN}/data/maps/demo_hunt/mesh.dat)

add_custom_target(player_data ALL DEPENDS ${TW_PLAYER_DATA})
