# The animals' data, written at build time into the data folder: the deer's body (model,
# behaviour file and one animation per behaviour, by psm_build --animal) and every animal sound
# that "/defs/game.def" names (by sound_make); the horse's body (psm_build --horse), its four gait
# loops and the four hoof steps its behaviours' "s:4" events name; the deer's antler parts
# (psm_build --antlers), which the "antler_parts" of "/defs/game.def" name; the ambient animals'
# bodies (psm_build --ambient).
set(TW_ANIMAL_DATA)
tw_sounds_named(TW_ANIMAL_DATA /sounds/animals/ ${CMAKE_SOURCE_DIR}/data/defs/game.def)
# The thud of an animal's attack reaching the hunter, which the animals' senses play.
tw_sound(TW_ANIMAL_DATA /sounds/animals/an_drop_v2.ogg)

# A body the model builder writes with one of its options into a folder of the data folder:
# <name>.psx and <name>.pba there are appended to TW_ANIMAL_DATA.
function(tw_animal_body option folder name)
  set(dir ${TW_BIN}/data${folder})
  add_custom_command(OUTPUT ${dir}/${name}.psx ${dir}/${name}.pba
                     COMMAND ${CMAKE_COMMAND} -E make_directory ${dir}
                     COMMAND psm_build ${option} ${dir}
                     DEPENDS psm_build data ${TW_MODEL_DESCRIPTIONS} VERBATIM)
  set(TW_ANIMAL_DATA ${TW_ANIMAL_DATA} ${dir}/${name}.psx ${dir}/${name}.pba PARENT_SCOPE)
endfunction()
tw_animal_body(--animal /models/animals/deer deer)
tw_animal_body(--horse /mdl/vehicles/horse horse)
set(antlers_dir ${TW_BIN}/data/models/animals/deer/antlers)
set(antler_parts)
foreach(part beam_eight beam_six tine_long tine_short kicker drop_tine)
  list(APPEND antler_parts ${antlers_dir}/${part}.psx)
endforeach()
add_custom_command(OUTPUT ${antler_parts}
                   COMMAND psm_build --antlers ${antlers_dir}
                   DEPENDS psm_build data VERBATIM)
list(APPEND TW_ANIMAL_DATA ${antler_parts})
# The ambient animals' bodies (psm_build --ambient): the bird and the hare of "ambient_animals".
set(ambient_dir ${TW_BIN}/data/models/animals/ambient)
add_custom_command(OUTPUT ${ambient_dir}/bird/bird.psx ${ambient_dir}/hare/hare.psx
                   COMMAND psm_build --ambient ${ambient_dir}
                   DEPENDS psm_build data VERBATIM)
list(APPEND TW_ANIMAL_DATA ${ambient_dir}/bird/bird.psx ${ambient_dir}/hare/hare.psx)
foreach(name walk walk_water run run_water hoof01 hoof02 hoof03 hoof04)
  tw_sound(TW_ANIMAL_DATA /sounds/vehicles/horse/${name}.ogg)
endforeach()

add_custom_target(animal_data ALL DEPENDS ${TW_ANIMAL_DATA})
