/*
 * Holds one borrowed pointer to the client's services. Registering the same object again succeeds;
 * the client must unregister before it is destroyed, or game_client_services would keep handing
 * out a dangling pointer.
 */
#include "module/client_services.h"

#include "module/base/host_table.h"

namespace {

client_services_t* registered = nullptr;   // borrowed: the game client, while it exists

}  // namespace

bool game_register_client(client_services_t* services)
{
    if (!services) return false;
    if (registered && registered != services) {
        host->error("[client_services_t] a game client is already registered");
        return false;
    }
    registered = services;
    return true;
}

void game_unregister_client(const client_services_t* services)
{
    if (services && services == registered) registered = nullptr;
}

client_services_t* game_client_services()
{
    return registered;
}
