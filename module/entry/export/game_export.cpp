// game.so is the module's code (game_core) linked whole; its one export, game_get_dl_ops,
// lives in module/entry/game_dl_ops.cpp and the version script module/entry/export/game.map
// hides everything else.
