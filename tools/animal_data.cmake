# The hunted animals' data, written at build time into the data folder: the deer's body (model,
# behaviour file and one animation per behaviour, by psm_build --animal) and every animal sound
# that "/defs/game.def" names (half a second of silence each, by sound_make).
set(TW_GAME_DEF ${CMAKE_SOURCE_DIR}/data/defs/game.def)
set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${TW_GAME_DEF})
set(TW_ANIMAL_DATA)

file(STRINGS ${TW_GAME_DEF} animal_sound_lines REGEX "\"/sounds/animals/[^\"]*\\.ogg\"")
set(animal_sound_paths)
foreach(line ${animal_sound_lines})
  string(REGEX MATCHALL "/sounds/animals/[^\"]*\\.ogg" found "${line}")
  list(APPEND animal_sound_paths ${found})
endforeach()
list(REMOVE_DUPLICATES animal_sound_paths)
foreach(path ${animal_sound_paths})
  set(out ${TW_BIN}/data${path})
  get_filename_component(out_dir ${out} DIRECTORY)
  add_custom_command(OUTPUT ${out}
                     COMMAND ${CMAKE_COMMAND} -E make_directory ${out_dir}
                     COMMAND sound_make ${out} 0.5 0
                     DEPENDS sound_make data VERBATIM)
  list(APPEND TW_ANIMAL_DATA ${out})
endforeach()

set(deer_dir ${TW_BIN}/data/models/animals/deer)
add_custom_command(OUTPUT ${deer_dir}/deer.psx ${deer_dir}/deer.pba
                   COMMAND ${CMAKE_COMMAND} -E make_directory ${deer_dir}
                   COMMAND psm_build --animal ${deer_dir}
                   DEPENDS psm_build data VERBATIM)
list(APPEND TW_ANIMAL_DATA ${deer_dir}/deer.psx ${deer_dir}/deer.pba)

add_custom_target(animal_data ALL DEPENDS ${TW_ANIMAL_DATA})
