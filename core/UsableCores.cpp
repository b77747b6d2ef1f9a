#include "core/UsableCores.h"

#include <algorithm>
#include <sched.h>
#include <thread>

namespace varnexa {

unsigned f_usable_cores()
{
    cpu_set_t set;
    CPU_ZERO(&set);
    if (sched_getaffinity(0, sizeof set, &set) == 0) {
        return static_cast<unsigned>(std::max(1, CPU_COUNT(&set)));
    }
    return std::max(1U, std::thread::hardware_concurrency());
}

} // namespace varnexa
