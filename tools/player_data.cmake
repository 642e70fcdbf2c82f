# The hunter's data, written at build time into the data folder: his body (model, behaviour file
# and one animation per behaviour, by psm_build --hunter), the weapons' preview models (psm_build
# --weapons), every sound that player.def names, the
# three he names himself and the UI handlers' three (by sound_make), and the demo
# valley of the hunt area "demo_hunt" (map_build --named hunt; its world.esc is kept under
# data/maps/demo_hunt), and the wide valley of "wide_hunt" likewise (map_build --named wide).
set(TW_PLAYER_DEF ${CMAKE_SOURCE_DIR}/data/defs/player.def)
set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${TW_PLAYER_DEF})
set(TW_PLAYER_DATA)

# The ladder and crawl sounds the hunter names himself, and the three every UI handler makes
# (the hunt's HUD is the first handler a hunt opens).
set(sound_paths /sounds/player/climb_ladder.ogg /sounds/player/pl_crawl01.ogg /sounds/player/pl_crawl02.ogg
                /sounds/ui/close.ogg /sounds/ui/accept.ogg /sounds/ui/click.ogg)
file(STRINGS ${TW_PLAYER_DEF} sound_lines REGEX "\"/sounds/[^\"]*\\.ogg\"")
foreach(line ${sound_lines})
  string(REGEX MATCHALL "/sounds/[^\"]*\\.ogg" found "${line}")
  list(APPEND sound_paths ${found})
endforeach()
list(REMOVE_DUPLICATES sound_paths)
foreach(path ${sound_paths})
  tw_sound(TW_PLAYER_DATA ${path})
endforeach()

set(hunter_dir ${TW_BIN}/data/models/hunter)
add_custom_command(OUTPUT ${hunter_dir}/hunter.psx ${hunter_dir}/hunter.pba
                   COMMAND ${CMAKE_COMMAND} -E make_directory ${hunter_dir}
                   COMMAND psm_build --hunter ${hunter_dir}
                   DEPENDS psm_build data VERBATIM)
list(APPEND TW_PLAYER_DATA ${hunter_dir}/hunter.psx ${hunter_dir}/hunter.pba)

# The weapons' preview models the equipment screens and the hunter preview show.
set(weapons_dir ${TW_BIN}/data/models/weapons)
add_custom_command(OUTPUT ${weapons_dir}/30-06_bolt/attach.psx ${weapons_dir}/30-06_bolt/showroom/_weapon.pba
                          ${weapons_dir}/recurve/showroom/_weapon.pba ${weapons_dir}/scope_4x/scope.psx
                   COMMAND psm_build --weapons ${weapons_dir}
                   DEPENDS psm_build data ${TW_MODEL_DESCRIPTIONS} VERBATIM)
list(APPEND TW_PLAYER_DATA ${weapons_dir}/30-06_bolt/attach.psx ${weapons_dir}/30-06_bolt/showroom/_weapon.pba
                           ${weapons_dir}/recurve/showroom/_weapon.pba ${weapons_dir}/scope_4x/scope.psx)

# The impact bits' models "/defs/bits_server.def" names (psm_build --bits).
set(bits_dir ${TW_BIN}/data/models/bits)
set(bits_models ${bits_dir}/flash.psx ${bits_dir}/flash.psa ${bits_dir}/case.psx ${bits_dir}/arrow.psx)
add_custom_command(OUTPUT ${bits_models}
                   COMMAND psm_build --bits ${bits_dir}
                   DEPENDS psm_build data VERBATIM)
list(APPEND TW_PLAYER_DATA ${bits_models})

# Each valley's map picture ("map.png", 256 texels a side) is drawn by the same run from its
# ground, its plants and its level script's static models.
add_custom_command(OUTPUT ${TW_BIN}/data/maps/demo_hunt/mesh.dat ${TW_BIN}/data/maps/demo_hunt/map.png
                   COMMAND map_build --named hunt ${TW_BIN}/data/maps/demo_hunt
                           --statics ${TW_BIN}/data ${CMAKE_SOURCE_DIR}/data/maps/demo_hunt/plants.pos
                           --marks ${TW_BIN}/data ${CMAKE_SOURCE_DIR}/data/maps/demo_hunt/world.esc
                           --picture 256 /maps/demo_hunt
                   DEPENDS map_build data ${static_footprint_models} ${TW_BIN}/data/models/scenery/hide.psx
                           ${CMAKE_SOURCE_DIR}/data/maps/demo_hunt/plants.pos ${CMAKE_SOURCE_DIR}/data/maps/demo_hunt/world.esc
                   VERBATIM)
list(APPEND TW_PLAYER_DATA ${TW_BIN}/data/maps/demo_hunt/mesh.dat)

# The wide valley of the hunt area "wide_hunt" (map_build --named wide; its world.esc is kept under
# data/maps/wide_hunt), the navigation closed under the static models its level script places.
add_custom_command(OUTPUT ${TW_BIN}/data/maps/wide_hunt/mesh.dat ${TW_BIN}/data/maps/wide_hunt/map.png
                   COMMAND map_build --named wide ${TW_BIN}/data/maps/wide_hunt
                           --statics ${TW_BIN}/data ${CMAKE_SOURCE_DIR}/data/maps/wide_hunt/world.esc
                           --picture 256 /maps/wide_hunt
                   DEPENDS map_build data ${static_footprint_models} ${CMAKE_SOURCE_DIR}/data/maps/wide_hunt/world.esc
                   VERBATIM)
list(APPEND TW_PLAYER_DATA ${TW_BIN}/data/maps/wide_hunt/mesh.dat)

# The front end's valley behind the menus, the area "frontend" (map_build --named menu; its
# world.esc is kept under data/maps/menu).
add_custom_command(OUTPUT ${TW_BIN}/data/maps/menu/mesh.dat
                   COMMAND map_build --named menu ${TW_BIN}/data/maps/menu
                           --statics ${TW_BIN}/data ${CMAKE_SOURCE_DIR}/data/maps/menu/world.esc
                   DEPENDS map_build data ${static_footprint_models} ${CMAKE_SOURCE_DIR}/data/maps/menu/world.esc
                   VERBATIM)
list(APPEND TW_PLAYER_DATA ${TW_BIN}/data/maps/menu/mesh.dat)

# The trophy room of the area "trophy_room" (map_build --named trophy_room; its world.esc is kept
# under data/maps/trophy_room).
add_custom_command(OUTPUT ${TW_BIN}/data/maps/trophy_room/mesh.dat
                   COMMAND map_build --named trophy_room ${TW_BIN}/data/maps/trophy_room
                   DEPENDS map_build data VERBATIM)
list(APPEND TW_PLAYER_DATA ${TW_BIN}/data/maps/trophy_room/mesh.dat)


# The shooting range of the test range (area "tr"; map_build --named range; its world.esc is kept
# under data/maps/tr): the mini games' levels place the same map folder from their own scripts.
add_custom_command(OUTPUT ${TW_BIN}/data/maps/tr/mesh.dat
                   COMMAND map_build --named range ${TW_BIN}/data/maps/tr
                   DEPENDS map_build data VERBATIM)
list(APPEND TW_PLAYER_DATA ${TW_BIN}/data/maps/tr/mesh.dat)

# The range targets' models and animations the range levels name (psm_build --targets).
set(targets_dir ${TW_BIN}/data/models/targets)
set(targets_models ${targets_dir}/board.psx ${targets_dir}/archery.psx ${targets_dir}/squirrel.psx
                   ${targets_dir}/eagle.psx ${targets_dir}/clay.psx ${targets_dir}/buck.psx ${targets_dir}/doe.psx)
add_custom_command(OUTPUT ${targets_models}
                   COMMAND psm_build --targets ${targets_dir}
                   DEPENDS psm_build data VERBATIM)
list(APPEND TW_PLAYER_DATA ${targets_models})

# The range targets' sounds the range levels name: the archery target's countdown pips, the
# running and flying targets' deaths, and the clay pieces' drop, fizz and burst.
foreach(name pip final_pip squirrel_death eagle_death deer_death clay_drop clay_fizz clay_burst)
  tw_sound(TW_PLAYER_DATA /sounds/targets/${name}.ogg)
endforeach()

add_custom_target(player_data ALL DEPENDS ${TW_PLAYER_DATA})
