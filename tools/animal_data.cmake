# The hunted animals' data, written at build time into the data folder: the deer's body (model,
# behaviour file and one animation per behaviour, by psm_build --animal) and every animal sound
# that "/defs/game.def" names (half a second of silence each, by sound_make).
set(TW_ANIMAL_DATA)
tw_silences_named(TW_ANIMAL_DATA /sounds/animals/ 0.5 ${CMAKE_SOURCE_DIR}/data/defs/game.def)

set(deer_dir ${TW_BIN}/data/models/animals/deer)
add_custom_command(OUTPUT ${deer_dir}/deer.psx ${deer_dir}/deer.pba
                   COMMAND ${CMAKE_COMMAND} -E make_directory ${deer_dir}
                   COMMAND psm_build --animal ${deer_dir}
                   DEPENDS psm_build data VERBATIM)
list(APPEND TW_ANIMAL_DATA ${deer_dir}/deer.psx ${deer_dir}/deer.pba)

add_custom_target(animal_data ALL DEPENDS ${TW_ANIMAL_DATA})
