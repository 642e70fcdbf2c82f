#include "module/entry/game_client.h"

#include "module/entry/game_module.h"

namespace {

constexpr const char* code_revision = "5639";

}  // namespace

game_client::game_client() : vprocess_t(client_priority)
{
    set_name("tarnwold");
    game_client_ptr = this;
}

game_client::~game_client()
{
    if (game_client_ptr == this) game_client_ptr = nullptr;
}

void game_client::start()
{
    message("game code revision %s", code_revision);
}
