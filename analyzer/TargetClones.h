// Functions compiled twice, for processors with an instruction-set extension and for the rest;
// the copy to run is chosen when the program loads.
#pragma once

// ThreadSanitizer cannot run the load-time choice between the clones (it resolves before the
// sanitizer's runtime is up), so its builds keep the one portable copy.
#if defined(VARNEXA_NO_CLONES)
#define VARNEXA_TARGET_CLONES(target)
#else
#define VARNEXA_TARGET_CLONES(target) __attribute__((target_clones(target, "default")))
#endif
