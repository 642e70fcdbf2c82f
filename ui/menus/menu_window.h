// The menus' way to another screen: a window of the running level shown again, or inserted from
// its layout when the level has none of that name yet.
#pragma once

#include "ui/toolkit/toolkit.h"

// Shows the window group/name with the show flags: the one the bridge lists, else the one the
// window system holds, else a new one inserted through the bridge from the layout on the layer.
// Null, reported under the caller's name (who), when there is no running world to insert it in
// or the insertion fails.
c_item_t* menu_show_window(const char* who, const char* group, const char* name, const char* layout,
                           i32 layer = 0, u32 flags = 0);

// The equipment screens a game-mode screen opens.
enum class menu_gear_t { weapons, items, camos };

// Opens an equipment screen that returns to the caller's screen by return_code (the screens'
// return-code table).
void menu_open_gear(const char* who, menu_gear_t gear, i32 return_code);

// Leaves a screen: in the editor's world the screen's window is hidden and the editor's main
// window shown again, elsewhere the main menu.
void menu_go_back(const char* who, c_item_t* window);

// The question whether to delete a screen's listed file: its caption and its translated question
// (a format of one string, given the path through the checked formatter), asked in the message
// box with Yes and No. *pending is set while the answer is awaited.
void menu_ask_delete(const char* caption, const char* question, const char* path, bool* pending);

enum class menu_delete_t { waiting, kept, deleted };

// Polls the delete question while *pending. Yes deletes the file (reported under the screen's
// name when it cannot be) and shows the screen again, which lists its folder anew; No, a box
// closed without a button or no box left end the question. *pending is cleared once the
// question is over, so that a later box of another screen is never taken for its answer.
menu_delete_t menu_poll_delete(basehdl_t* screen, const char* path, bool* pending);
