// What the PML service's own files share: the renderer's output is given back when the service
// stops, so that no host block outlives the module that rendered into it.
#pragma once

void pml_release_result();
