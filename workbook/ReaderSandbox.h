// What the reader process allows itself once started: a seccomp filter keeping it to reading
// files opened read-only, memory, threads, writing its pipe and exiting.
#pragma once

namespace varnexa::sandbox {

// Installs the filter where the platform offers it; without it (another architecture, an old
// kernel, a sanitizer build whose runtime needs more) the process's limits still hold.
void f_restrict();

} // namespace varnexa::sandbox
