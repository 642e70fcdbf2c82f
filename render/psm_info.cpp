/*
 * Loads a description's model and animation files once to validate them and record each
 * animation's index and length, then builds further instances of the same model on request. init
 * leaves the mapped model item in the description, and instantiate_psm allocates from that item,
 * so it gives null while there is none. Both add the files in table order, because callers use the
 * indices recorded by init on later instances.
 */
#include "render/psm_info.h"

#include "module/base/cache_item.h"
#include "module/base/host_table.h"

bool psm_info_t::init(pba_info_t* info)
{
    info->model_item = host->mm_map(info->model(), 16);
    if (!info->model_item) {
        host->error("[psm_info_t::init] cannot allocate psx_info for '%s'", info->model());
        return false;
    }
    bool ok = false;
    if (ci_acquire(info->model_item)) {
        // This instance is only a probe: it lets the files be added and measured, and is freed
        // below whether or not that worked.
        c_item_t* inst = host->_psx_alloc_inst(info->model_item, 0, 16);
        if (!inst) {
            host->error("[psm_info_t::init] error instantiating psx '%s'", host->ci_get_name(info->model_item));
        } else {
            ok = true;
            if (ci_acquire(inst)) {
                psm_t* psm = host->psm_get_info(inst);
                for (u32 i = 0; psm && i < info->animation_count; ++i) {
                    pba_animation_t* a = info->animation(i);
                    a->psm_anim = host->_psm_anim_add_file(psm, a->file());
                    if (a->psm_anim < 0) {
                        host->error("[psm_info_t::init] cannot add animation '%s' to model '%s'", a->file(), psm->model_name);
                        ok = false;
                        break;
                    }
                    a->length = host->psm_anim_get_length(psm, a->psm_anim);
                }
                cache_item_unlock(inst);
            } else {
                ok = false;
            }
            host->psm_free(inst);
        }
        cache_item_unlock(info->model_item);
    }
    if (!ok) item_ref_reset(&info->model_item);
    return ok;
}

c_item_t* psm_info_t::instantiate_psm(pba_info_t* info, i32 parameter, u32 flags)
{
    if (!info->model_item) return nullptr;
    c_item_t* inst = host->_psx_alloc_inst(info->model_item, parameter, flags);
    if (!inst) return nullptr;
    bool ok = ci_acquire(inst) != nullptr;
    if (ok) {
        psm_t* psm = host->psm_get_info(inst);
        for (u32 i = 0; psm && i < info->animation_count; ++i) {
            const pba_animation_t* a = info->animation(i);
            // Only the sign of the result is checked. The index is not compared with the recorded
            // psm_anim, so the loop must keep the order used in init.
            if (host->_psm_anim_add_file(psm, a->file()) < 0) {
                host->error("[psm_info_t::instantiate_psm] cannot add animation '%s' to psx '%s'", a->file(),
                            host->ci_get_name(info->model_item));
                ok = false;
                break;
            }
        }
        cache_item_unlock(inst);
    }
    // The lock is already released here, so the half-built instance can be freed.
    if (!ok) {
        host->psm_free(inst);
        return nullptr;
    }
    return inst;
}
