// What the HUD asks of the bullet camera: to end it when the player skips the flight. The
// projectile implements it; the HUD finds it on the entity of the bridge's camera override, the
// one place it is looked up.
#pragma once

class hud_bullet_cam_t {
public:
    hud_bullet_cam_t(const hud_bullet_cam_t&) = delete;
    hud_bullet_cam_t& operator=(const hud_bullet_cam_t&) = delete;

    // Gives the view back to the hunter, restores the time scale and fades the HUD panel in.
    virtual void stop_bullet_cam() = 0;

protected:
    hud_bullet_cam_t() = default;
    ~hud_bullet_cam_t() = default;   // the projectile is destroyed as the entity it is
};
