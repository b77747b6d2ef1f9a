// How many threads a run may usefully start.
#pragma once

namespace varnexa {

// The cores this process may run on: its affinity mask (taskset, a batch job's cpuset), which on
// a shared cluster node is far fewer than the machine's count. At least 1.
unsigned f_usable_cores();

} // namespace varnexa
